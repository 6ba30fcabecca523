# Timecode values, the LTC frame and the renderer: a library of its own that
# knows nothing of plug-ins, parameters or windows. It uses juce_core and
# juce_audio_basics only (Build.EngineUsesCoreAndAudioBasicsOnly checks its
# includes); the JUCE code comes from the product's one JUCE library.
tovi_add_product_library (ToviEngine
    ${CMAKE_CURRENT_LIST_DIR}/Timecode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimecodeFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimecodeCounting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmpteDate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserBitsText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LtcFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BitShapeTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LtcFrameLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LtcGenerator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimelineLtcStream.cpp)
