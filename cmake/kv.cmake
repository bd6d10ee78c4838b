# kv_module(<folder> [GUI] [PCH <host>] [DEPS ...] [LIBS ...] [PRIVATE_LIBS ...] [UI_DEPS ...] [UI_LIBS ...])
# One static library per folder: kv_<folder> from <folder>/*.cpp (headless, QtCore only) and,
# when <folder>/ui/ has sources, kv_<folder>_ui from those (QtWidgets). A folder without sources
# yet gives an interface target so that dependants can name it already. GUI: the folder itself
# holds windows or painting (platform/ui, platform/report), so kv_<folder> links QtWidgets.
# PRIVATE_LIBS: libraries that the folder's headers do not show (Poco: its feature macros would
# otherwise reach every dependant and cost them the shared precompiled header).
set(KV_PCH_HEADERS <QtCore/QString> <QtCore/QByteArray> <QtCore/QStringList> <QtCore/QVariant>
                   <QtCore/QDateTime> <QtCore/QList> <string> <vector> <memory> <functional> <stdexcept>)

# Three precompiled headers for the whole tree (headless, windows, tests), each built once by a
# host library and reused by every target of its kind: one per target cost more to build and to
# load than it saved. A user's flags must match its host's, so hosts link what their users link.
function(kv_pch_host name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/kv_pch_host.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()
kv_pch_host(kv_pch_core HEADERS ${KV_PCH_HEADERS} LIBS Qt6::Core)
kv_pch_host(kv_pch_ui   HEADERS ${KV_PCH_HEADERS} <QtWidgets/QWidget> LIBS Qt6::Core Qt6::Widgets Qt6::PrintSupport)
# Test programs are compiled without optimisation: they wait for the database, not the processor,
# and -O2 costs their builds a third more. The benchmarks keep the libraries' optimisation.
set(KV_TEST_OPTIONS -O0)
# every test program shows Qt's texts as texts in a failing check
set(KV_TEST_PRINT ${CMAKE_SOURCE_DIR}/tests/support/kv_print.h)
kv_pch_host(kv_pch_test HEADERS ${KV_PCH_HEADERS} <gtest/gtest.h> ${KV_TEST_PRINT} LIBS Qt6::Core GTest::gtest)
target_compile_options(kv_pch_test PRIVATE ${KV_TEST_OPTIONS})
# A test program is compiled in one batch: at -O0 most of a batch's time goes into reading and
# emitting what its sources share (Qt's and gtest's templates, our headers), once per batch.
function(kv_test_batches tgt)
  if(KV_UNITY)
    set_target_properties(${tgt} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()
# Poco's users compile with its feature macros, which change the C library's headers
kv_pch_host(kv_pch_net      HEADERS ${KV_PCH_HEADERS} LIBS Qt6::Core Poco::Foundation)
kv_pch_host(kv_pch_test_net HEADERS ${KV_PCH_HEADERS} <gtest/gtest.h> ${KV_TEST_PRINT} LIBS Qt6::Core GTest::gtest Poco::Foundation)
target_compile_options(kv_pch_test_net PRIVATE ${KV_TEST_OPTIONS})


function(kv_module dir)
  cmake_parse_arguments(A "GUI" "PCH" "DEPS;LIBS;PRIVATE_LIBS;UI_DEPS;UI_LIBS" ${ARGN})
  string(REPLACE "/" "_" name "${dir}")
  set(tgt kv_${name})
  if(A_GUI)
    list(APPEND A_LIBS Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
  endif()
  file(GLOB src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  file(GLOB cpp CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(cpp)
    add_library(${tgt} STATIC ${src})
    # a single source is compiled as itself: batched, its unnamed namespace would count as a
    # header's, and a class of the file holding one of its types is warned about
    list(LENGTH cpp ncpp)
    if(ncpp EQUAL 1)
      set_target_properties(${tgt} PROPERTIES UNITY_BUILD OFF)
    endif()
    target_include_directories(${tgt} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${tgt} PUBLIC Qt6::Core ${A_DEPS} ${A_LIBS})
    target_link_libraries(${tgt} PRIVATE ${A_PRIVATE_LIBS})
    if(A_PCH)
      target_precompile_headers(${tgt} REUSE_FROM kv_pch_${A_PCH})
    elseif(A_GUI)
      target_precompile_headers(${tgt} REUSE_FROM kv_pch_ui)
    else()
      target_precompile_headers(${tgt} REUSE_FROM kv_pch_core)
    endif()
  else()
    add_library(${tgt} INTERFACE)
    target_include_directories(${tgt} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${tgt} INTERFACE Qt6::Core ${A_DEPS} ${A_LIBS})
  endif()

  file(GLOB uisrc CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/ui/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/ui/*.h)
  file(GLOB uicpp CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/ui/*.cpp)
  if(uicpp)
    add_library(${tgt}_ui STATIC ${uisrc})
    target_link_libraries(${tgt}_ui PUBLIC ${tgt} Qt6::Widgets Qt6::PrintSupport ${A_UI_DEPS} ${A_UI_LIBS})
    target_precompile_headers(${tgt}_ui REUSE_FROM kv_pch_ui)
  else()
    add_library(${tgt}_ui INTERFACE)
    target_link_libraries(${tgt}_ui INTERFACE ${tgt} Qt6::Widgets Qt6::PrintSupport ${A_UI_DEPS} ${A_UI_LIBS})
  endif()
endfunction()

# kv_tests(<folder> [GUI] [PCH <host>] LIBS ...): tests/<folder>/*.cpp as one GoogleTest executable with a
# QCoreApplication (a QApplication with GUI). CTest runs it in shards of about eight tests each
# (GoogleTest's own sharding), one process per shard: a process per test paid the start of the
# database engine and its plugins more often than the tests themselves. Tests whose name begins
# "Server/" (an instantiation of a parameterised suite) or whose suite ends in "OnServer" run in
# the shards labelled "<folder>_server" ("ctest -L server" and "ctest -L <folder>" both match it,
# labels being regular expressions); everything else runs on the embedded engine. To run one test:
# tests/test_<folder> --gtest_filter=<suite>.<name>.
set(KV_TESTS_PER_SHARD 8)
function(kv_tests dir)
  cmake_parse_arguments(A "GUI" "PCH" "LIBS" ${ARGN})
  string(REPLACE "/" "_" name "${dir}")
  file(GLOB src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(A_GUI)
    set(main kv_test_main_gui)
  else()
    set(main kv_test_main)
  endif()
  if(NOT src)
    return()
  endif()
  set(tgt test_${name})
  add_executable(${tgt} ${src})
  target_compile_options(${tgt} PRIVATE ${KV_TEST_OPTIONS})
  kv_test_batches(${tgt})
  target_link_libraries(${tgt} PRIVATE ${main} kv_test_support ${A_LIBS} GTest::gtest GTest::gmock)
  if(A_PCH)
    target_precompile_headers(${tgt} REUSE_FROM kv_pch_test_${A_PCH})
  else()
    target_precompile_headers(${tgt} REUSE_FROM kv_pch_test)
  endif()
  # the number of test definitions sizes the shards; a parameterised one may run on both engines
  set(count 0)
  foreach(f ${src})
    file(STRINGS ${f} defs REGEX "^ *(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH defs n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${KV_TESTS_PER_SHARD} - 1) / ${KV_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  foreach(kind embedded server)
    if(kind STREQUAL "embedded")
      set(filter "-Server/*:*OnServer.*:*DISABLED_*")
      set(label ${name})
    else()
      set(filter "Server/*:*OnServer.*-*DISABLED_*")
      set(label ${name}_server)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${label}/${i} COMMAND ${tgt} --gtest_filter=${filter})
      set_tests_properties(${label}/${i} PROPERTIES LABELS ${label} TIMEOUT 1800
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endforeach()
  # A machine without a server must skip the server tests, not crash in them: port 1 of 127.0.0.1
  # (only root may listen there) stands for it, and CI's KV_REQUIRE_SERVER is taken away.
  add_test(NAME ${name}_offline COMMAND ${tgt} "--gtest_filter=Server/*:*OnServer.*-*DISABLED_*")
  set_tests_properties(${name}_offline PROPERTIES LABELS offline TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KV_FB_PORT=1"
    ENVIRONMENT_MODIFICATION "KV_REQUIRE_SERVER=unset:")
endfunction()

# moc only for the targets whose sources declare a meta-object: every other target would still
# compile an empty moc file, and that compiler run alone loads the precompiled header.
function(kv_moc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(tgt ${targets})
    get_target_property(type ${tgt} TYPE)
    get_target_property(automoc ${tgt} AUTOMOC)
    if(type STREQUAL "INTERFACE_LIBRARY" OR NOT automoc)
      continue()
    endif()
    get_target_property(srcdir ${tgt} SOURCE_DIR)
    get_target_property(sources ${tgt} SOURCES)
    set(needed OFF)
    foreach(f ${sources})
      get_filename_component(f ${f} ABSOLUTE BASE_DIR ${srcdir})
      get_filename_component(fdir ${f} DIRECTORY)
      get_filename_component(fname ${f} NAME_WE)
      # moc also reads the header beside a source when the target does not list it
      foreach(candidate ${f} ${fdir}/${fname}.h)
        if(EXISTS ${candidate})
          file(STRINGS ${candidate} hit REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
          if(hit)
            set(needed ON)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    set_target_properties(${tgt} PROPERTIES AUTOMOC ${needed})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kv_moc_where_needed(${sub})
  endforeach()
endfunction()
