# The processor's window.
tovi_add_sources (
    ${CMAKE_CURRENT_LIST_DIR}/ClockHand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetMiniClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeneratorEditor.cpp)
