# The static-data converter (tools/sde_convert) under Debian's Python with numpy,
# scipy and shapely: its rules as tables, and a full run compared with the
# committed pack/db/db.json.
set(KORVA_CONVERTER_PYTHON /usr/bin/python3)
add_test(NAME converter
  COMMAND ${KORVA_CONVERTER_PYTHON} -m unittest discover -s ${CMAKE_CURRENT_SOURCE_DIR}/converter -p "test_*.py" -v)
set_tests_properties(converter PROPERTIES
  ENVIRONMENT "KORVA_SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1" TIMEOUT 1200 COST 60)
