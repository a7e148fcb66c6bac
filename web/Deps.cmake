# The browser build's libraries, as the targets the native build gets from pkg-config and CMake
# packages: Bullet, SDL2 and SQLite compiled for WebAssembly by scripts/web from Debian's source
# packages (RS_WEB_PREFIX), Dear ImGui's core sources from its Debian source package
# (RS_WEB_IMGUI), header-only GLM, nlohmann-json, fmt and stb from the host's Debian packages
# (RS_WEB_HOSTINC), and OpenGL ES 3.0 (WebGL 2) from emscripten itself.
set(RS_WEB_PREFIX "" CACHE PATH "libraries built for WebAssembly by scripts/web")
set(RS_WEB_HOSTINC "" CACHE PATH "the header-only libraries' folder made by scripts/web")
set(RS_WEB_IMGUI "" CACHE PATH "Dear ImGui's unpacked source package")
foreach(v RS_WEB_PREFIX RS_WEB_HOSTINC RS_WEB_IMGUI)
  if(NOT IS_DIRECTORY "${${v}}")
    message(FATAL_ERROR "${v} is not set: build the browser version with scripts/web")
  endif()
endforeach()

function(rs_web_target name)
  cmake_parse_arguments(A "" "" "INCLUDES;LIBS;OPTIONS;DEFS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(A_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}")
    # Keep others' warnings out of our -Werror build.
    set_target_properties(${name} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${A_INCLUDES}")
  endif()
  if(A_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${A_LIBS}")
  endif()
  if(A_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_OPTIONS "${A_OPTIONS}")
  endif()
  if(A_DEFS)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${A_DEFS}")
  endif()
endfunction()

set(p ${RS_WEB_PREFIX})
rs_web_target(PkgConfig::BULLET INCLUDES ${p}/include/bullet
  LIBS "${p}/lib/libBulletDynamics.a;${p}/lib/libBulletCollision.a;${p}/lib/libLinearMath.a")
rs_web_target(PkgConfig::SDL2 INCLUDES ${p}/include/SDL2 LIBS ${p}/lib/libSDL2.a)
# The mixer is the game's own; on the web it plays through SDL2's audio (Web Audio).
rs_web_target(PkgConfig::SDL2_MIXER)
rs_web_target(PkgConfig::SQLITE3 INCLUDES ${p}/include LIBS ${p}/lib/libsqlite3.a)
# <epoxy/gl.h> becomes OpenGL ES 3.0, which WebGL 2 is.
rs_web_target(PkgConfig::EPOXY INCLUDES ${CMAKE_SOURCE_DIR}/web/include)
# emscripten 3.1.6 lacks <coroutine> (web/include/coroutine maps it): for every target.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
rs_web_target(fmt::fmt INCLUDES ${RS_WEB_HOSTINC} DEFS FMT_HEADER_ONLY)
rs_web_target(nlohmann_json::nlohmann_json INCLUDES ${RS_WEB_HOSTINC})
rs_web_target(glm::glm INCLUDES ${RS_WEB_HOSTINC})
rs_web_target(Threads::Threads)

add_library(rs_web_imgui STATIC ${RS_WEB_IMGUI}/imgui.cpp ${RS_WEB_IMGUI}/imgui_draw.cpp
  ${RS_WEB_IMGUI}/imgui_tables.cpp ${RS_WEB_IMGUI}/imgui_widgets.cpp)
target_include_directories(rs_web_imgui SYSTEM PUBLIC ${RS_WEB_IMGUI})
add_library(PkgConfig::IMGUI ALIAS rs_web_imgui)
