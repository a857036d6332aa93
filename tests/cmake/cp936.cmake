# The committed code page 936 tables must be exactly what the generator makes
# of data/cp936/: regenerate into the build tree and compare byte for byte.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME cp936_tables
         COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/gen_cp936_tables.py"
                 --data "${PROJECT_SOURCE_DIR}/data/cp936"
                 --out "${CMAKE_BINARY_DIR}/generated-check/VCMMapTables936.cpp"
                 --check "${PROJECT_SOURCE_DIR}/engine/dev/src/vi/vos/vbase/VCMMapTables936.cpp")
set_tests_properties(cp936_tables PROPERTIES LABELS "unit;generated")
