# orb_bibliotheque(<name> [DOSSIERS <sub-folders...>] DEPENDANCES <targets...>)
# Builds every .cpp of the current folder and of its concern sub-folders (DOSSIERS) into the
# library <name>, and every tests/test_*.cpp and tests/*/test_*.cpp into one test binary test_<name>
# registered with CTest; with ORB_FUZZ, every fuzz/fuzz_*.cpp into a libFuzzer target
# (orb_cibles_fuzz below).
# Each of those folders is on the include path of the library and of its users, so a header is
# included by its bare name wherever it lives. New modules need no change here.
# With ORB_PCH the common Qt, standard and test headers are precompiled once per target.
# ORB_TESTS_SEULEMENT limits the test binaries to those of the listed libraries (the others are
# still built when something needs them); ORB_TESTS_SAUF leaves out those of the listed libraries,
# but for their tests of the built program (TESTS_PROGRAMME: test sources, relative to the
# library's folder, that start the program and skip where it is not built), which then make a
# small test binary test_<name>_programme of their own. With ORB_TESTS_MORCEAUX above 1, CTest runs each test
# binary as that many pieces (GoogleTest's sharding), so that one large binary spreads over the
# cores instead of finishing alone.

# Options given to the test binaries' own sources only (the libraries keep the build type's): -O0
# shortens the compilation of the tests' many small functions by a quarter, a third under the
# sanitizers, while the code they test stays optimised.
set(ORB_OPTIONS_TESTS "" CACHE STRING "Extra compiler options of the test binaries' own sources")

set(ORB_ENTETES_PRECOMPILEES
    <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QMap> <QObject> <QString> <QStringList>
    <QVariant> <algorithm> <cstdint> <cstring> <functional> <map> <memory> <optional> <vector>)
function(orb_bibliotheque nom)
  cmake_parse_arguments(ARG "" "" "DOSSIERS;DEPENDANCES;DEPENDANCES_TESTS;TESTS_PROGRAMME" ${ARGN})
  if(ORB_SEULEMENT AND NOT nom IN_LIST ORB_SEULEMENT)
    return()
  endif()
  set(dossiers "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(sous ${ARG_DOSSIERS})
    list(APPEND dossiers "${CMAKE_CURRENT_SOURCE_DIR}/${sous}")
  endforeach()
  set(sources)
  foreach(dossier ${dossiers})
    file(GLOB trouves CONFIGURE_DEPENDS "${dossier}/*.cpp" "${dossier}/*.h")
    list(APPEND sources ${trouves})
  endforeach()
  add_library(${nom} STATIC ${sources})
  if(ORB_FUZZ AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL orb_cibles_fuzz [[${nom}]] [[${CMAKE_CURRENT_SOURCE_DIR}]])")
  endif()
  target_include_directories(${nom} PUBLIC ${dossiers} "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${nom} PUBLIC ${ARG_DEPENDANCES})
  if(ORB_PCH)
    target_precompile_headers(${nom} PRIVATE ${ORB_ENTETES_PRECOMPILEES})
  endif()
  if(ORB_TESTS AND (NOT ORB_TESTS_SEULEMENT OR nom IN_LIST ORB_TESTS_SEULEMENT))
    # The tests sit in tests/ or, where a library has many, in one folder per concern below it; the
    # helpers they share (aide_*.cpp and headers) stay in tests/ itself.
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/tests/*/test_*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h")
    set(binaire test_${nom})
    set(morceau ${nom})
    if(nom IN_LIST ORB_TESTS_SAUF)
      # Only the tests of the built program, which the build that runs the others lacks.
      set(tests)
      foreach(source ${ARG_TESTS_PROGRAMME})
        list(APPEND tests "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      endforeach()
      set(binaire test_${nom}_programme)
      set(morceau ${nom}_programme)
    endif()
    if(tests)
      file(GLOB aides CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/aide_*.cpp")
      add_executable(${binaire} ${tests} ${aides})
      target_include_directories(${binaire} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
      target_link_libraries(${binaire} PRIVATE ${nom} ${ARG_DEPENDANCES_TESTS} orb_test_main GTest::gtest GTest::gmock)
      target_compile_definitions(${binaire} PRIVATE ORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORB_BINARY_DIR="${CMAKE_BINARY_DIR}")
      if(ORB_PCH)
        target_precompile_headers(${binaire} PRIVATE ${ORB_ENTETES_PRECOMPILEES} <gtest/gtest.h>
                                  "${CMAKE_SOURCE_DIR}/testsupport/impression_qt_essai.h")
      endif()
      if(ORB_OPTIONS_TESTS)
        target_compile_options(${binaire} PRIVATE ${ORB_OPTIONS_TESTS})
      endif()
      orb_tests(${morceau} ${binaire} "QT_QPA_PLATFORM=offscreen;ORB_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
  endif()
endfunction()

# orb_tests(<name> <test binary> <environment>): registers the GoogleTest binary with CTest under
# <name>, or as ORB_TESTS_MORCEAUX pieces <name>.1 ... <name>.N.
function(orb_tests nom binaire environnement)
  if(ORB_TESTS_MORCEAUX GREATER 1)
    math(EXPR dernier "${ORB_TESTS_MORCEAUX} - 1")
    foreach(i RANGE ${dernier})
      math(EXPR numero "${i} + 1")
      set(test "${nom}.${numero}")
      add_test(NAME ${test} COMMAND ${binaire} --gtest_brief=1)
      set_tests_properties(${test} PROPERTIES TIMEOUT 900 ENVIRONMENT
                           "${environnement};GTEST_TOTAL_SHARDS=${ORB_TESTS_MORCEAUX};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    add_test(NAME ${nom} COMMAND ${binaire} --gtest_brief=1)
    set_tests_properties(${nom} PROPERTIES ENVIRONMENT "${environnement}" TIMEOUT 900)
  endif()
endfunction()

# The libFuzzer targets beside a library (with ORB_FUZZ; clang only): each fuzz/fuzz_<name>.cpp
# of the library's folder is one target fuzz_<name>, linked with the library, built into
# <build>/<folder>/fuzz/ beside its seed corpora (fuzz/corpus_<name>/). A fuzz/ folder needs no
# CMakeLists.txt of its own; a target that one defines is left as it is. The targets are made when
# the library's folder has been read, once any fuzz/CMakeLists.txt of it has run.
function(orb_cibles_fuzz nom dossier)
  file(GLOB sources CONFIGURE_DEPENDS "${dossier}/fuzz/fuzz_*.cpp")
  file(RELATIVE_PATH relatif "${CMAKE_SOURCE_DIR}" "${dossier}/fuzz")
  foreach(source ${sources})
    get_filename_component(cible "${source}" NAME_WE)
    if(TARGET ${cible})
      continue()
    endif()
    add_executable(${cible} "${source}")
    target_link_libraries(${cible} PRIVATE ${nom} Qt6::Core)
    target_compile_options(${cible} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${cible} PRIVATE -fsanitize=fuzzer,address)
    set_target_properties(${cible} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${relatif}"
                                              UNITY_BUILD OFF)
  endforeach()
endfunction()
