# The suites a sanitized build makes and runs (`make test` builds the
# sanitized_suites target of each and runs the suites named in the build
# tree's sanitized-suites.txt, a ctest label pattern).
#
# Under AddressSanitizer and UBSan: every suite that needs no window. Under
# ThreadSanitizer: the download engine's suites, whose threads share the
# segment table, the counters and the command queue (and, over https, the
# kept TLS sessions), and the page fetch's, which another thread cancels.
set(MUXBRISK_ASAN_SUITES
  text_test core_test media_test
  muxbrisk_platform_files_test muxbrisk_platform_http_test muxbrisk_platform_socket_test
  muxbrisk_platform_process_test muxbrisk_platform_openssl_test muxbrisk_batch_test
  muxbrisk_services_test muxbrisk_template_block_test muxbrisk_kinds_test muxbrisk_picture_test
  downlib_test downlib_engine_test downlib_ftp_test downlib_mms_test downlib_proxy_test
  downlib_resume_test downlib_ipv6_test download_faults_test download_nginx_test download_https_test
  inet_test page_fetch_https_test
  cli_test cli_program_test cli_program_posix_test cli_get_posix_test cli_get_program_test
  cli_get_ftp_mms_test cli_ffmpeg_test
  test_support_test sign_tool_test)
set(MUXBRISK_TSAN_SUITES
  downlib_test downlib_engine_test downlib_ftp_test downlib_mms_test downlib_proxy_test
  downlib_resume_test download_faults_test download_nginx_test download_https_test inet_test)

if(MUXBRISK_SANITIZE STREQUAL "thread")
  set(suites ${MUXBRISK_TSAN_SUITES})
elseif(MUXBRISK_SANITIZE)
  set(suites ${MUXBRISK_ASAN_SUITES})
else()
  return()
endif()

add_custom_target(sanitized_suites)
foreach(suite IN LISTS suites)
  if(NOT TARGET ${suite})
    message(FATAL_ERROR "the sanitized suite ${suite} is not a target of this build")
  endif()
  add_dependencies(sanitized_suites ${suite})
endforeach()
list(JOIN suites "|" pattern)
file(WRITE ${CMAKE_BINARY_DIR}/sanitized-suites.txt "^(${pattern})$\n")
