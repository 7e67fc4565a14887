# Included by scripts/windows into Allegro's own build, after its project(): the temporary folder that holds the
# source and the build is mapped out of what the compiler writes, so that the library does not carry its path.
# Given as an option of its own, the path may hold any character.
get_filename_component(pasta_temporaria "${CMAKE_BINARY_DIR}" DIRECTORY)
add_compile_options("-ffile-prefix-map=${pasta_temporaria}/=")
