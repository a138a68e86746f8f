# The JUCE modules, compiled once into one static library that every subsystem,
# test, benchmark and the program link.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE leaves out its bundled codecs: link the system ones.
pkg_check_modules(QT_JUCE_SYSDEPS REQUIRED IMPORTED_TARGET
    zlib flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)
pkg_check_modules(QT_JUCE_GUIDEPS REQUIRED IMPORTED_TARGET
    alsa freetype2 gtk+-x11-3.0 webkit2gtk-4.0)

add_library(quilltone_juce STATIC)

target_link_libraries(quilltone_juce
    PRIVATE
        juce::juce_analytics
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_core
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
    PUBLIC
        PkgConfig::QT_JUCE_SYSDEPS
        PkgConfig::QT_JUCE_GUIDEPS
        ${CMAKE_DL_LIBS}
        pthread
        GL)

target_compile_definitions(quilltone_juce
    PUBLIC
        # The framework's debug mode (assertions, leak checks) follows the build type,
        # the same for its own files and ours.
        $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
        JUCE_STANDALONE_APPLICATION=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=1
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_VST=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_MODULE_AVAILABLE_juce_analytics=1
        JUCE_MODULE_AVAILABLE_juce_audio_basics=1
        JUCE_MODULE_AVAILABLE_juce_audio_devices=1
        JUCE_MODULE_AVAILABLE_juce_audio_formats=1
        JUCE_MODULE_AVAILABLE_juce_audio_processors=1
        JUCE_MODULE_AVAILABLE_juce_audio_utils=1
        JUCE_MODULE_AVAILABLE_juce_core=1
        JUCE_MODULE_AVAILABLE_juce_data_structures=1
        JUCE_MODULE_AVAILABLE_juce_dsp=1
        JUCE_MODULE_AVAILABLE_juce_events=1
        JUCE_MODULE_AVAILABLE_juce_graphics=1
        JUCE_MODULE_AVAILABLE_juce_gui_basics=1
        JUCE_MODULE_AVAILABLE_juce_gui_extra=1
        JUCE_MODULE_AVAILABLE_juce_opengl=1)

# Module headers are the framework's: consumers see them as system headers so
# that project warnings stay about project code.
get_target_property(_juce_modules_dir juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(quilltone_juce SYSTEM INTERFACE ${_juce_modules_dir})
target_compile_options(quilltone_juce PRIVATE -w)

# The address/undefined-behaviour build checks our code; the framework itself is
# compiled plainly (its templates used by our code are still instrumented),
# which halves the cost of that build. A thread-sanitizer build instruments
# everything, or it would miss the framework's own synchronisation.
if(QUILLTONE_SANITIZE)
    target_compile_options(quilltone_juce PRIVATE -fno-sanitize=all)
endif()
