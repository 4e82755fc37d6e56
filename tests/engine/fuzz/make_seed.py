#!/usr/bin/python3
# Packs a table's files into one fuzz input (the layout fuzz_open_check.h reads):
# little-endian 16-bit lengths of the .dbf and .dbt parts, then the .dbf, .dbt
# and .mdx bytes.
#   make_seed.py TABLE.dbf OUTPUT
import os, struct, sys

base = os.path.splitext(sys.argv[1])[0]
def read(ext):
    for e in (ext, ext.upper()):
        if os.path.exists(base + e):
            return open(base + e, 'rb').read()
    return b''
dbf, dbt, mdx = read('.dbf'), read('.dbt'), read('.mdx')
assert len(dbf) < 65536 and len(dbt) < 65536, 'table too big for a seed'
open(sys.argv[2], 'wb').write(struct.pack('<HH', len(dbf), len(dbt)) + dbf + dbt + mdx)
