# Fuzz targets define LLVMFuzzerTestOneInput. The toolchain here (clang 14 with libstdc++ 12)
# cannot compile std::expected, so by default each target is linked with our own driver: in
# CTest it replays the seed corpus and a bounded run of seeded mutations; by hand,
# `alvo -n N -s semente pasta...` runs longer (best in the sanitizer preset).
#
# With NUVRA_FUZZ_AFL everything is built with gcc's trace-pc coverage and the targets are linked
# with the AFL++ runtime and its persistent-mode driver instead, for testes/fuzz/rodar.
option(NUVRA_FUZZ_AFL "Build the fuzz targets for AFL++ (coverage-instrumented, no tests)" OFF)
set(NUVRA_AFL_LIB /usr/lib/afl CACHE PATH "Where AFL++ keeps its runtime")

if(NUVRA_FUZZ_AFL)
  add_compile_options(-fsanitize-coverage=trace-pc)
  # Name, executable and seed folder of each target, one a line, for testes/fuzz/rodar.
  set(NUVRA_LISTA_FUZZ ${CMAKE_BINARY_DIR}/alvos-fuzz.txt)
  file(WRITE ${NUVRA_LISTA_FUZZ} "")
endif()

function(nuvra_alvo_fuzz nome fonte corpus)
  if(NUVRA_FUZZ_AFL)
    set(gancho ${PROJECT_SOURCE_DIR}/testes/fuzz/afl_cobertura.cpp)
    set_source_files_properties(${gancho} PROPERTIES COMPILE_OPTIONS
                                                     -fno-sanitize-coverage=trace-pc)
    add_executable(${nome} ${fonte} ${gancho})
    target_link_libraries(${nome} PRIVATE ${ARGN} ${NUVRA_AFL_LIB}/libAFLDriver.a
                                          ${NUVRA_AFL_LIB}/afl-compiler-rt.o)
    file(APPEND ${NUVRA_LISTA_FUZZ} "${nome} ${CMAKE_CURRENT_BINARY_DIR}/${nome} ${corpus}\n")
    return()
  endif()
  add_executable(${nome} ${fonte} ${PROJECT_SOURCE_DIR}/testes/fuzz/driver.cpp)
  target_link_libraries(${nome} PRIVATE ${ARGN})
  add_test(NAME ${nome} COMMAND ${nome} -n 20000 ${corpus})
  set_tests_properties(${nome} PROPERTIES LABELS unidade)
  # Unpacking targets write files; on tmpfs each fsync costs nothing.
  if(IS_DIRECTORY /dev/shm)
    set_tests_properties(${nome} PROPERTIES ENVIRONMENT TMPDIR=/dev/shm)
  endif()
endfunction()
