# The hooks the window and end-to-end tests drive the app through (a page script, WebDriver
# automation), and the stand-ins a test may name in place of what production finds on its own
# (the PowerShell the shortcuts run, the service process the app talks to), all read from
# environment variables. Off unless asked for: a program built with them trusts its environment
# further than it should. The test presets and scripts/testar switch them on.
option(NUVRA_GANCHOS_TESTE "Compile the test hooks" OFF)

if(NUVRA_GANCHOS_TESTE AND CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  message(WARNING "${CMAKE_BUILD_TYPE} build with the test hooks (NUVRA_GANCHOS_TESTE=ON): its "
                  "programs read test variables from their environment. Configure with "
                  "-DNUVRA_GANCHOS_TESTE=OFF to ship it.")
endif()
