# hyconv_threads_rss: the C program of bench/threads_rss.c, built for bench/.
enable_language(C)
find_package(Threads REQUIRED)
add_executable(hyconv_threads_rss ${PROJECT_SOURCE_DIR}/bench/threads_rss.c)
set_target_properties(hyconv_threads_rss PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
                      LINKER_LANGUAGE CXX)
target_link_libraries(hyconv_threads_rss PRIVATE hyconv::core Threads::Threads)
hyconv_warnings(hyconv_threads_rss)
