# The browser page: rushstop.html (made from web/shell.html, copied to index.html by scripts/web),
# rushstop.js, rushstop.wasm and rushstop.data (the assets folder, preloaded at /assets where the
# game looks for it when it has no program path).
set_target_properties(rushstop PROPERTIES SUFFIX ".html")
target_link_options(rushstop PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXPORTED_FUNCTIONS=_main,_rs_frames,_rs_level,_rs_saved_level,_rs_departures,_rs_boarded,_rs_save_status
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0
  --shell-file ${CMAKE_SOURCE_DIR}/web/shell.html
  --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets
  --exclude-file "*.md")
set_property(TARGET rushstop APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html)
