# Renders one page of publish_page_demo in headless Chromium: the page must load without any
# console message (it has no script, so any message, an uncaught exception above all, is a
# fault; Chromium logs console.error at INFO level, so the level is not looked at), its DOM must
# hold the inline SVGs and nothing that loads from elsewhere, and a screenshot of it (1280 px
# wide) is saved beside it. On a judged page the solutions' table fits its box in a 1280 px
# window, and in a 600 px one that box scrolls while the page keeps the window's width: a copy
# of the page with fit_probe.js added writes the widths into the DOM Chromium dumps.
# Run: cmake -DCHROMIUM=... -DDEMO=... -DPAGE=report|judge|wide -DOUT=DIR -P browser_check.cmake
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

# fit_widths(WIDTH): the solutions' table's content and box widths, the page's and the window's
# in a window WIDTH px wide, into fit_content, fit_box, fit_page and fit_window.
function(fit_widths width)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/fit_probe.js probe)
    file(READ ${page_file} html)
    string(REPLACE "</body>" "<script>${probe}</script></body>" html "${html}")
    file(WRITE ${OUT}/${PAGE}.fit.html "${html}")
    execute_process(COMMAND ${CHROMIUM} ${flags} --window-size=${width},2000 --dump-dom
                            file://${OUT}/${PAGE}.fit.html
                    RESULT_VARIABLE rc OUTPUT_VARIABLE fit_dom ERROR_VARIABLE log TIMEOUT 90)
    string(REGEX MATCH "data-fit=\"content=([0-9]+) box=([0-9]+) page=([0-9]+) window=([0-9]+)\""
                 found "${fit_dom}")
    if(NOT rc EQUAL 0 OR NOT found)
        message(FATAL_ERROR "${PAGE}.html at ${width} px: no widths measured (${rc}):\n${log}")
    endif()
    set(fit_content ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(fit_box ${CMAKE_MATCH_2} PARENT_SCOPE)
    set(fit_page ${CMAKE_MATCH_3} PARENT_SCOPE)
    set(fit_window ${CMAKE_MATCH_4} PARENT_SCOPE)
endfunction()

if(NOT PAGE STREQUAL "report")
    string(FIND "${dom}" "id=\"judge\"" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PAGE}.html rendered without the solutions table")
    endif()
    fit_widths(1280)
    if(fit_content GREATER fit_box OR fit_page GREATER fit_window)
        message(FATAL_ERROR "${PAGE}.html at 1280 px: the solutions' table is ${fit_content} px "
                            "wide in a box of ${fit_box} px, the page ${fit_page} px in a window "
                            "of ${fit_window} px; the table must fit its box")
    endif()
    set(fit_note "; solutions' table ${fit_content} px in its ${fit_box} px box at 1280 px")
    fit_widths(600)
    if(NOT fit_content GREATER fit_box OR fit_page GREATER fit_window)
        message(FATAL_ERROR "${PAGE}.html at 600 px: the solutions' table is ${fit_content} px "
                            "wide in a box of ${fit_box} px, the page ${fit_page} px in a window "
                            "of ${fit_window} px; the box must scroll, not the page")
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
message("${PAGE}.html: ${svg_count} SVGs, no console error${fit_note}; screenshot ${shot}")
