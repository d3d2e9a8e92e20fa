kolvaro_add_test(kolvaro_register_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegisterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilterExpressionTest.cpp
    LIBS kolvaro_register)
