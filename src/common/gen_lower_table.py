#!/usr/bin/env python3
"""Writes the full lower-case mapping table of the Unicode Character Database as C++.

Simple mappings come from UnicodeData.txt; the unconditional multi-character mappings of
SpecialCasing.txt replace them (conditional and language-specific entries are left out).
"""
import sys


def main(unicode_data, special_casing, out_path):
    lower = {}
    with open(unicode_data, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) > 13 and fields[13]:
                lower[int(fields[0], 16)] = [int(fields[13], 16)]
    with open(special_casing, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            # code; lower; title; upper; [condition;]
            if len(fields) > 4 and fields[4]:
                continue
            code = int(fields[0], 16)
            mapping = [int(x, 16) for x in fields[1].split()]
            if mapping == [code]:
                lower.pop(code, None)
            else:
                lower[code] = mapping
    width = max(len(m) for m in lower.values())
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// Generated from UnicodeData.txt and SpecialCasing.txt; do not edit.\n")
        out.write(f"constexpr std::size_t kLowerWidth = {width};\n")
        out.write("struct LowerEntry {\n    char32_t code;\n    char32_t to[kLowerWidth];\n};\n")
        out.write("constexpr LowerEntry kLowerTable[] = {\n")
        for code in sorted(lower):
            to = ", ".join(f"0x{c:X}" for c in lower[code])
            out.write(f"    {{0x{code:X}, {{{to}}}}},\n")
        out.write("};\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
