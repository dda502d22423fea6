# GCC bug 110572: in C++23 mode the mingw-w64 libstdc++ headers define
# std::type_info::operator== inline, while the static libstdc++ still holds its own out-of-line
# copy (tinfo.o). Where the compiler keeps the inline one out of line (no optimisation), ld finds
# the function twice in every C++ program that catches an exception. Both copies are the same
# function, so the first one may be kept: allowed only when a trial link with this build's flags
# fails without it, and only for targets linked as C++.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
# The trial takes this build's own flags (optimisation decides whether the copy is emitted).
set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
set(_programa [=[
#include <stdexcept>
#include <typeinfo>
struct A { virtual ~A() = default; };
struct B : A {};
int main(int argc, char**) {
    A* a = argc > 5 ? new B : new A;
    try {
        if (argc > 7) throw std::runtime_error("x");
    } catch (const std::exception&) {
        return 3;
    }
    return typeid(*a) == typeid(B);
}
]=])
# One cached answer per build type.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _tipo)
check_cxx_source_compiles("${_programa}" NUVRA_TYPEINFO_LIGA_${_tipo})
if(NOT NUVRA_TYPEINFO_LIGA_${_tipo})
  set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,--allow-multiple-definition)
  check_cxx_source_compiles("${_programa}" NUVRA_TYPEINFO_LIGA_PERMITINDO_${_tipo})
  if(NOT NUVRA_TYPEINFO_LIGA_PERMITINDO_${_tipo})
    message(FATAL_ERROR "A C++ program does not link with this toolchain, even with duplicate "
                        "definitions allowed: see CMakeFiles/CMakeError.log")
  endif()
  message(STATUS "GCC bug 110572 (type_info::operator== twice): duplicate definitions allowed "
                 "when linking C++")
  add_link_options($<$<LINK_LANGUAGE:CXX>:-Wl,--allow-multiple-definition>)
endif()
cmake_pop_check_state()
