# Default values of the program's built-in keys. Each is a build setting (a cache
# variable, 64 hex digits = 32 bytes) so a packager can choose their own; the
# values below are the project's defaults. The keys give the data pack and the
# pilot file integrity and obfuscation, not secrecy: they travel inside the
# executable.
set(KORVA_PACK_KEY "6b6f7276612d646220706163b2e91f07c4d35a8e21f06b9d47a3c8e5127df4a0"
    CACHE STRING "Data pack key, 64 hex digits")
# The pilot file's key is the data pack key with this 16-byte piece laid over each
# of its two halves (XOR), so the pilot file and the pack never share a key.
set(KORVA_STORE_KEY "acd9a9d1a806a9dc5a57169827f68f38"
    CACHE STRING "Pilot file key piece, 32 hex digits")

# korva_key_pieces(<name> <hex>) sets <name>_PIECE_A and <name>_PIECE_B to C
# initialiser lists of two 32-byte pieces whose byte-wise XOR is the key. Piece A
# is a random mask made once per build tree (kept in the cache); piece B is the
# key XOR the mask. Neither piece alone is the key.
function(korva_key_pieces name hex)
  string(LENGTH "${hex}" len)
  if(NOT len EQUAL 64 OR NOT hex MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${name}: a key is 64 hex digits, got '${hex}'")
  endif()
  if(NOT DEFINED CACHE{${name}_MASK})
    string(RANDOM LENGTH 64 ALPHABET "0123456789abcdef" mask)
    set(${name}_MASK "${mask}" CACHE INTERNAL "random mask of ${name}")
  endif()
  set(mask "${${name}_MASK}")
  set(a "")
  set(b "")
  foreach(i RANGE 0 31)
    math(EXPR pos "${i} * 2")
    string(SUBSTRING "${hex}" ${pos} 2 kb)
    string(SUBSTRING "${mask}" ${pos} 2 mb)
    math(EXPR xb "0x${kb} ^ 0x${mb}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND a "0x${mb}")
    list(APPEND b "${xb}")
  endforeach()
  string(REPLACE ";" ", " a "${a}")
  string(REPLACE ";" ", " b "${b}")
  set(${name}_PIECE_A "${a}" PARENT_SCOPE)
  set(${name}_PIECE_B "${b}" PARENT_SCOPE)
endfunction()

# korva_key_bytes(<name> <hex> <count>) sets <name>_BYTES to a C initialiser list of
# the <count> bytes that <hex> spells (2 * <count> hex digits).
function(korva_key_bytes name hex count)
  string(LENGTH "${hex}" len)
  math(EXPR want "${count} * 2")
  if(NOT len EQUAL want OR NOT hex MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${name}: ${want} hex digits expected, got '${hex}'")
  endif()
  set(out "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last})
    math(EXPR pos "${i} * 2")
    string(SUBSTRING "${hex}" ${pos} 2 byte)
    list(APPEND out "0x${byte}")
  endforeach()
  string(REPLACE ";" ", " out "${out}")
  set(${name}_BYTES "${out}" PARENT_SCOPE)
endfunction()
