# Renders one page of publish_page_demo in headless Chromium: the page must load without any
# console message (it has no script, so any message, an uncaught exception above all, is a
# fault; Chromium logs console.error at INFO level, so the level is not looked at), its DOM must
# hold the inline SVGs and nothing that loads from elsewhere, and a screenshot of it (1280 px
# wide) is saved beside it.
# Run: cmake -DCHROMIUM=... -DDEMO=... -DPAGE=report|judge -DOUT=DIR -P browser_check.cmake
# With no Chromium found it prints "browser test skipped: ..." and the test counts as skipped.
if(NOT CHROMIUM)
    message("browser test skipped: no chromium found (Debian: apt-get install chromium)")
    return()
endif()
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${DEMO} ${OUT} RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "publish_page_demo failed: ${rc}")
endif()
set(page_file ${OUT}/${PAGE}.html)
set(profile ${OUT}/chromium-profile-${PAGE})
file(REMOVE_RECURSE ${profile})
# Root may run it only without the sandbox; a private profile keeps runs apart.
set(flags --headless --disable-gpu --no-sandbox --no-first-run --hide-scrollbars
          --user-data-dir=${profile} --enable-logging=stderr --v=0)

execute_process(COMMAND ${CHROMIUM} ${flags} --dump-dom file://${page_file}
                RESULT_VARIABLE rc OUTPUT_VARIABLE dom ERROR_VARIABLE log TIMEOUT 90)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "chromium --dump-dom failed (${rc}):\n${log}")
endif()
file(WRITE ${OUT}/${PAGE}.dom.html "${dom}")
file(WRITE ${OUT}/${PAGE}.console.log "${log}")
# Console messages reach the log as "[...:INFO:CONSOLE:LINE] "TEXT", source: ...".
string(REGEX MATCHALL "[^\n]*(:CONSOLE[:(]|Uncaught)[^\n]*" errors "${log}")
if(errors)
    message(FATAL_ERROR "console errors in ${PAGE}.html:\n${errors}")
endif()
string(REGEX MATCHALL "<svg" svgs "${dom}")
list(LENGTH svgs svg_count)
if(svg_count LESS 10)
    message(FATAL_ERROR "${PAGE}.html rendered with ${svg_count} SVGs, expected many")
endif()
foreach(needle "class=\"plot\"" "class=\"profile\"" "class=\"tree\"" "MISSING")
    string(FIND "${dom}" "${needle}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PAGE}.html rendered without ${needle}")
    endif()
endforeach()
# Self-contained: no script, no style sheet, image or font from elsewhere.
string(REGEX MATCH "<script|<link|<img|<iframe|<object|src=|url\\(|href=\"[^#]" external "${dom}")
if(external)
    message(FATAL_ERROR "${PAGE}.html holds '${external}': the page must load nothing")
endif()
if(PAGE STREQUAL "judge")
    string(FIND "${dom}" "id=\"judge\"" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "judge.html rendered without the solutions table")
    endif()
endif()

set(shot ${OUT}/${PAGE}.png)
file(REMOVE ${shot})
execute_process(COMMAND ${CHROMIUM} ${flags} --screenshot=${shot} --window-size=1280,2000
                        file://${page_file}
                RESULT_VARIABLE rc ERROR_VARIABLE log TIMEOUT 90)
if(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
    message(FATAL_ERROR "chromium --screenshot failed (${rc}):\n${log}")
endif()
file(REMOVE_RECURSE ${profile})
message("${PAGE}.html: ${svg_count} SVGs, no console error; screenshot ${shot}")
