kolvaro_add_test(kolvaro_datapacket_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataPacketWriterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DataPacketReaderTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DataPacketHostileTest.cpp
    LIBS kolvaro_register pugixml::pugixml)
