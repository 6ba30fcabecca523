# Timecode values, the LTC frame and the renderer: juce_core and juce_audio_basics only.
tovi_add_sources (
    ${CMAKE_CURRENT_LIST_DIR}/Timecode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimecodeFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimecodeCounting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmpteDate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserBitsText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LtcFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BitShapeTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LtcFrameLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LtcGenerator.cpp)
