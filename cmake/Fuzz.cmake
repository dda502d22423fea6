# Fuzz targets define LLVMFuzzerTestOneInput. The toolchain here (clang 14 with libstdc++ 12)
# cannot compile std::expected, so each target is linked with our own driver: in CTest it
# replays the seed corpus and a bounded run of seeded mutations; by hand, `alvo -n N pasta...`
# runs longer (best in the sanitizer preset).
function(nuvra_alvo_fuzz nome fonte corpus)
  add_executable(${nome} ${fonte} ${PROJECT_SOURCE_DIR}/testes/fuzz/driver.cpp)
  target_link_libraries(${nome} PRIVATE ${ARGN})
  add_test(NAME ${nome} COMMAND ${nome} -n 20000 ${corpus})
  set_tests_properties(${nome} PROPERTIES LABELS unidade)
endfunction()
