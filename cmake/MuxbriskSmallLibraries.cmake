# The small libraries: parts of the tree that are plain code over bytes and
# texts, each declared here once from its sources. The main build links them
# into its larger libraries (muxbrisk_platform_native, muxbrisk_downlib,
# muxbrisk_runtime, muxbrisk_core); the fuzz build (tests/fuzz) links its
# targets with them. A source that moves is renamed here only.
#
# The including build sets MUXBRISK_ROOT (the source tree) and
# MUXBRISK_NATIVE (posix or win32), and its compile options first.

# muxbrisk_small_library(<name> SOURCES <paths from the tree's root>... [LIBS <libraries>...])
function(muxbrisk_small_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM arg_SOURCES PREPEND ${MUXBRISK_ROOT}/)
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${MUXBRISK_ROOT})
  target_link_libraries(${name} PUBLIC ${arg_LIBS})
endfunction()

# What a text is (text/): GBK's characters, the ASCII helpers, conversions,
# GB18030's four-byte forms, the text services, an INI file's text, cmd's
# quoting, UTF-8 and UTF-16's sequences. Standard library only.
muxbrisk_small_library(muxbrisk_text
  SOURCES text/cmd_quoting.cc text/conversions.cc text/gb18030.cc text/gbk_text.cc text/ini_document.cc text/last_lines.cc
    text/utf8.cc)

# GBK texts to and from the system's own form.
muxbrisk_small_library(muxbrisk_encoding
  SOURCES platform/encoding_${MUXBRISK_NATIVE}.cc
  LIBS muxbrisk_text)

# Whole files read and written.
muxbrisk_small_library(muxbrisk_files
  SOURCES platform/files_${MUXBRISK_NATIVE}.cc
  LIBS muxbrisk_encoding)

# Texts of the network: socket addresses, page addresses, HTTP responses and
# chunked bodies, shared by the page fetch and the download engine.
muxbrisk_small_library(muxbrisk_net_texts
  SOURCES platform/socket_address.cc platform/page_address.cc platform/http_response.cc platform/http_chunked.cc
  LIBS muxbrisk_text)

# data.ini's items, read and written as the system's profile functions do,
# byte for byte on GBK files; the console program uses them without a runtime.
muxbrisk_small_library(muxbrisk_ini_files
  SOURCES platform/ini_file.cc platform/ini_file_encoding.cc
  LIBS muxbrisk_files muxbrisk_encoding muxbrisk_text)

# The download engine's readers of what servers and users send: URLs, HTTP
# headers and file names, FTP replies and commands, MMS packets and ASF
# headers. They are fed bytes and open no socket.
muxbrisk_small_library(muxbrisk_protocol_readers
  SOURCES downlib/url.cc downlib/http_header.cc downlib/naming.cc downlib/ftp_reply.cc downlib/ftp_commands.cc
          downlib/mms_packet.cc downlib/mms_command.cc downlib/asf_header.cc
  LIBS muxbrisk_net_texts muxbrisk_encoding)
