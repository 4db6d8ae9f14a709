#!/bin/sh
# The lattice layer's answers must be the same on every processor, so its
# objects call no function of the platform's mathematical library that
# rounds as that library pleases. Allowed: sqrt (correctly rounded by IEEE
# 754 everywhere) and the exact floor, frexp, ldexp, lround.
#     lattice_libm_check.sh NM OBJECT...
nm=$1
shift
status=0
for object in "$@"; do
  case $object in
    */src/lattice/*|*/lattice_notes.cpp.o|*/lattice_text.cpp.o|*/summary_json.cpp.o) ;;
    *) continue ;;
  esac
  found=$("$nm" -u "$object" | awk '{print $NF}' |
          grep -E '^(cos|sin|tan|acos|asin|atan|atan2|cbrt|exp|exp2|expm1|log|log2|log10|log1p|pow|hypot|sinh|cosh|tanh|sincos)[fl]?(@.*)?$' |
          tr '\n' ' ')
  if [ -n "$found" ]; then
    echo "$object calls the platform's $found"
    status=1
  fi
  checked=$((checked + 1))
done
echo "lattice objects checked: ${checked:-0}"
[ "${checked:-0}" -gt 0 ] || status=1
exit $status
