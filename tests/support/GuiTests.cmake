# GUI tests: a QApplication on the offscreen platform, and the scripted dialog double.
include_guard(GLOBAL)

add_library(kolvaro_gui_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp)
target_link_libraries(kolvaro_gui_test_main PUBLIC kolvaro_platform_qt GTest::gtest Qt6::Widgets Qt6::Test
                                            PRIVATE kolvaro_qt_flags)

add_library(kolvaro_scripted_dialogs STATIC ${CMAKE_CURRENT_LIST_DIR}/ScriptedDialogs.cpp)
target_include_directories(kolvaro_scripted_dialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kolvaro_scripted_dialogs PUBLIC kolvaro_flags kolvaro_platform GTest::gtest)

# kolvaro_add_gui_test(NAME SOURCES sources... LIBS libs...)
function(kolvaro_add_gui_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kolvaro_gui_test_main kolvaro_scripted_dialogs GTest::gmock kolvaro_qt_flags
                                          ${ARG_LIBS})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8")
endfunction()
