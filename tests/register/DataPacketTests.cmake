kolvaro_add_test(kolvaro_datapacket_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataPacketWriterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DataPacketReaderTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DataPacketHostileTest.cpp
    LIBS kolvaro_register pugixml::pugixml)

# The sample register that is installed with the program.
kolvaro_add_test(kolvaro_sample_register_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SampleRegisterTest.cpp
                 LIBS kolvaro_register)
target_compile_definitions(kolvaro_sample_register_tests
                           PRIVATE KOLVARO_SAMPLE_REGISTER="${PROJECT_SOURCE_DIR}/data/examples/beschluesse.xml")
