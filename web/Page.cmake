# The browser page: rushstop.html (made from web/shell.html, copied to index.html by scripts/web),
# rushstop.js, rushstop.wasm and rushstop.data (the assets folder, preloaded at /assets where the
# game looks for it when it has no program path, and the fonts).
set_target_properties(rushstop PROPERTIES SUFFIX ".html")
target_link_options(rushstop PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXPORTED_FUNCTIONS=_main,_rs_frames,_rs_level,_rs_saved_level,_rs_departures,_rs_boarded,_rs_save_status,_rs_playing,_rs_open_aboard,_rs_open_capacity
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString
  # What SDL2's emscripten code calls from JavaScript (emscripten's own SDL2 port adds the same).
  # (A file, because make would double the names' "$".)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl2-js-funcs.json
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *.md"
  # (SHELL: keeps CMake from merging the repeated options.) The game's two fonts, from
  # fonts-dejavu-core, where the desktop build finds them.
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
set_property(TARGET rushstop APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html)
