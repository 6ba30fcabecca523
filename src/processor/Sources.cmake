tovi_add_sources (
    ${CMAKE_CURRENT_LIST_DIR}/ParameterLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetSlotCode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeneratorProcessor.cpp)
