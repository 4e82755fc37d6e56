#!/usr/bin/python3
# Reads a dBase table with python3-dbfread, an independent reader, and prints
# one line per record: each field as base64 of "<kind>:<value>", blank-separated.
# Kinds: s text, n number (with the field's decimals), d date (YYYY-MM-DD),
# l logical (T/F), b bytes, 0 empty (None). Deleted records are left out.
# usage: interop_dbfread.py TABLE.dbf [ENCODING]
import base64, datetime, sys
import dbfread

path = sys.argv[1]
encoding = sys.argv[2] if len(sys.argv) > 2 else None
table = dbfread.DBF(path, encoding=encoding, char_decode_errors='strict')
decimals = {f.name: f.decimal_count for f in table.fields}

def render(name, v):
    if v is None:
        return b'0:'
    if isinstance(v, bool):
        return b'l:' + (b'T' if v else b'F')
    if isinstance(v, (int, float)):
        return b'n:' + ('%.*f' % (decimals[name], v)).encode()
    if isinstance(v, datetime.date):
        return b'd:' + v.isoformat().encode()
    if isinstance(v, (bytes, bytearray)):
        return b'b:' + bytes(v)
    return b's:' + v.encode('utf-8')

print(' '.join(f.name for f in table.fields))
for record in table:
    print(' '.join(base64.b64encode(render(k, v)).decode() for k, v in record.items()))
