# The embedded resources: every picture, font, built-in skin and factory preset, compiled into the
# BinaryData namespace. The order of this list is the order of BinaryData::namedResourceList and
# BinaryData::originalFilenames, which code walks (the preset manager finds the factory presets
# there), so new files go where the index needs them, not at the end.
#
# The pictures and skins are drawn by tools/spritegen; the fonts come with their licence texts in
# resources/fonts.

set(KELPWICK_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}")

set(KELPWICK_IMAGE_FILES
    bg_advanced_dark.png
    spr_knob_dark.png
    spr_knob_dark_photo.png
    spr_knob_stepped_dark.png
    spr_knob_stepped_fluo.png
    spr_knob_stepped_light.png
    spr_knob_needle_dark.png
    spr_knob_needle_light.png
    spr_fader_cap_dark.png
    spr_fader_cap_light.png
    spr_fader_cap_dark_green.png
    spr_fader_cap_light_green.png
    spr_pad_dark.png
    spr_pad_sel_dark.png
    spr_key_dark.png
    spr_key_on_dark.png
    spr_key_hot_dark.png
    spr_trigger_dark.png
    spr_switch_off_dark.png
    spr_switch_on_dark.png
    spr_thumb_dark.png)

set(KELPWICK_SKIN_FILES
    light-mint.kelpwickskin
    fluo-green.kelpwickskin
    fluo-full.kelpwickskin)

set(KELPWICK_FONT_FILES
    chakra-petch-500.ttf
    chakra-petch-600.ttf
    chakra-petch-700.ttf
    share-tech-mono-400.ttf)

set(KELPWICK_PRESET_NAMES
    "Torvix Divisions"
    "Chaos Engine"
    "Cloud Chamber"
    "Concrete Break"
    "Detune Drop"
    "Fill Factory"
    "First Pulse"
    "Formant Twist"
    "Freefall"
    "Gentle Motion"
    "Gravel Pit"
    "Half Light"
    "Micro Cuts"
    "Night Console"
    "Ping Pong Alley"
    "Quantum Divide"
    "Reverse Tide"
    "Riser Console"
    "Slow Bloom"
    "Snare Roll"
    "Stage Ready"
    "Static Bloom"
    "Drovak Destructor"
    "Drovakpreset1"
    "Tape Sick"
    "Velvet Chop"
    "Wide Flange")

set(KELPWICK_RESOURCE_FILES)
foreach(file IN LISTS KELPWICK_IMAGE_FILES)
    list(APPEND KELPWICK_RESOURCE_FILES "${KELPWICK_RESOURCES_DIR}/images/${file}")
endforeach()
foreach(file IN LISTS KELPWICK_SKIN_FILES)
    list(APPEND KELPWICK_RESOURCE_FILES "${KELPWICK_RESOURCES_DIR}/skins/${file}")
endforeach()
foreach(file IN LISTS KELPWICK_FONT_FILES)
    list(APPEND KELPWICK_RESOURCE_FILES "${KELPWICK_RESOURCES_DIR}/fonts/${file}")
endforeach()
# A factory preset joins the index once its file exists, so the index stays buildable while the
# presets are being written.
foreach(name IN LISTS KELPWICK_PRESET_NAMES)
    set(preset_file "${KELPWICK_RESOURCES_DIR}/presets/${name}.vexline")
    if(EXISTS "${preset_file}")
        list(APPEND KELPWICK_RESOURCE_FILES "${preset_file}")
    endif()
endforeach()
list(APPEND KELPWICK_RESOURCE_FILES "${KELPWICK_RESOURCES_DIR}/fonts/zilla-slab-500-italic.ttf")

juce_add_binary_data(KelpwickBinaryData SOURCES ${KELPWICK_RESOURCE_FILES})
target_link_libraries(Kelpwick PUBLIC KelpwickBinaryData)

# The framework's generator only reruns when its list of inputs is rewritten, which happens at
# configure time. Reconfigure whenever a resource changes, or a preset file appears or goes.
set_property(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${KELPWICK_RESOURCE_FILES} "${KELPWICK_RESOURCES_DIR}")
if(IS_DIRECTORY "${KELPWICK_RESOURCES_DIR}/presets")
    set_property(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${KELPWICK_RESOURCES_DIR}/presets")
endif()
