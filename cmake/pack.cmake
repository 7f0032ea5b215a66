# The data pack: the pack tool joins db/db.json, every file under pack/assets and
# the fonts into one record stream, compresses and encrypts it; the blob is then
# carried inside the library with an .incbin object.

# Fonts come from Debian font packages (scripts/packages.txt), copied in at build time.
set(KORVA_PACK_FONTS
  "fonts/tabstext.ttf=/usr/share/fonts/opentype/jura/Jura-Bold.otf"
  "fonts/headerstext.ttf=/usr/share/fonts/opentype/jura/Jura-SemiBold.otf"
  "fonts/generaltext.ttf=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"
  "fonts/tickertext.ttf=/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf"
  "fonts/boldtext.ttf=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf")

file(GLOB KORVA_DATABASE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/database/*.cpp ${CMAKE_SOURCE_DIR}/src/json/*.cpp)
add_executable(korva-pack tools/pack_tool.cpp
  ${CMAKE_SOURCE_DIR}/src/data_pack/pack_format.cpp
  ${KORVA_DATABASE_SOURCES})
target_include_directories(korva-pack PRIVATE ${CMAKE_SOURCE_DIR}/src ${KORVA_GEN_DIR})
target_link_libraries(korva-pack PRIVATE PkgConfig::SODIUM PkgConfig::ZSTD ICU::uc ICU::i18n)

file(GLOB_RECURSE KORVA_PACK_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pack/*)
set(pack_args --key "${KORVA_PACK_KEY}" --out ${CMAKE_BINARY_DIR}/pack.bin
  --optional db/db.json=${CMAKE_SOURCE_DIR}/pack/db/db.json
  --tree assets=${CMAKE_SOURCE_DIR}/pack/assets)
set(font_files "")
foreach(row IN LISTS KORVA_PACK_FONTS)
  string(REPLACE "=" ";" parts "${row}")
  list(GET parts 0 asset)
  list(GET parts 1 path)
  list(APPEND pack_args --entry "assets/${asset}=${path}")
  list(APPEND font_files "${path}")
endforeach()

add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pack.bin
  COMMAND korva-pack ${pack_args}
  DEPENDS korva-pack ${KORVA_PACK_INPUTS} ${font_files}
  COMMENT "Building the data pack"
  VERBATIM)
add_custom_target(korva_pack_blob DEPENDS ${CMAKE_BINARY_DIR}/pack.bin)

set(KORVA_PACK_BLOB ${CMAKE_BINARY_DIR}/pack.bin)
set(KORVA_PACK_ASM ${KORVA_GEN_DIR}/pack_blob.S)
configure_file(cmake/pack_blob.S.in ${KORVA_PACK_ASM} @ONLY)
set_source_files_properties(${KORVA_PACK_ASM} PROPERTIES OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/pack.bin)
