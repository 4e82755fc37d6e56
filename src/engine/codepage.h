// Text conversion between UTF-8 (what the engine's callers use) and the code
// pages dBase tables are stored in, through the C library's iconv: a
// single-byte code page is read into a table once, double-byte code pages
// (932, 936, 949, 950) are converted as they come. A code page the C library
// has no converter for is read as an undeclared table is, and refuses text
// beyond ASCII.
#pragma once

#include "table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::engine {

// Code page of a language-driver byte (byte 29 of the .dbf header);
// Undeclared for 0 and for bytes we do not know.
CodePage codePageOfDriver(uint8_t driver);
// The language-driver byte we write for a code page (0 for UTF-8 and Latin-1,
// which have none: their .cpg names them).
uint8_t driverOfCodePage(CodePage cp);
// Code page named by the contents of a .cpg file ("UTF-8", "1252", "ANSI 1252",
// "437", "OEM 866", "CP1251", "WINDOWS-1250", "ISO-8859-1", "88591", "SJIS",
// "GBK", "BIG5", ...); Undeclared when not understood.
CodePage codePageOfCpg(std::string_view text);
// What we write into a .cpg file.
std::string cpgText(CodePage cp);

// Stored bytes to UTF-8. Never fails: bytes that are not valid in the code
// page (broken UTF-8) come out as U+FFFD.
std::string decodeText(CodePage cp, std::string_view bytes);
// UTF-8 to stored bytes. Returns false and sets `bad` to the first character
// the code page cannot hold (or to the invalid input bytes) when it cannot.
bool encodeText(CodePage cp, std::string_view utf8, std::string &out, std::string &bad);

// Length of the longest prefix of `bytes` (at most `limit`) that does not end
// inside a character of the code page (UTF-8 and the double-byte ones).
size_t cutAtCharacter(CodePage cp, std::string_view bytes, size_t limit);

bool isValidUtf8(std::string_view s);

} // namespace qb::engine
