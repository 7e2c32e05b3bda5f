# Runs the example host on a small synthetic clip and on a DRU frame, and checks that each run
# writes a PNG and reports every stage of the road on standard error, how both programs answer
# --help and wrong command lines, that they refuse numbers that are not whole numbers in range and
# empty paths, and that inputs far larger than they may be are refused without being read.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWRITER=dru_write_sample_frame -DWORK=folder
include("${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(check_png path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "no picture at ${path}")
  endif()
  file(READ "${path}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${path} is not a PNG file")
  endif()
endfunction()

run_checked("${MAKER}" "${WORK}/clip" gen3)
# The generation may be left out before a size: a gen3 clip of that size.
execute_process(COMMAND "${MAKER}" "${WORK}/sized" 64 32 RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "wrote a gen3 clip of 112 x 72 samples to ${WORK}/sized\n")
  message(FATAL_ERROR "make_synthetic_clip CLIP_FOLDER 64 32 gave ${status}:\n${output}\n${errors}")
endif()
# A path through a folder it makes keeps that folder, as mkdir -p does, and the clip is where it says.
execute_process(COMMAND "${MAKER}" y/../c7 gen2 64 32 WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output STREQUAL "wrote a gen2 clip of 112 x 72 samples to y/../c7\n"
   OR NOT IS_DIRECTORY "${WORK}/y" OR NOT EXISTS "${WORK}/c7/frame.raw")
  message(FATAL_ERROR "make_synthetic_clip y/../c7 gen2 64 32 gave ${status}:\n${output}\n${errors}")
endif()
execute_process(COMMAND "${HOST}" y/../c7 "${WORK}/through.png" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "develop_clip y/../c7 gave ${status}:\n${errors}")
endif()
check_png("${WORK}/through.png")
run_checked("${HOST}" "${WORK}/clip" "${WORK}/developed.png")
foreach(stage ImageInput UserDeadPixel Denoise PrepDebayer Debayer LuMaTaLu AfaScaler BufferScaler LuMa3d
              BufferConversion)
  if(NOT last_errors MATCHES "${stage} ")
    message(FATAL_ERROR "the host did not report ${stage}:\n${last_errors}")
  endif()
endforeach()
if(NOT last_errors MATCHES "BufferConversion +rgb/ushort/interleaved +160 x 96")
  message(FATAL_ERROR "the picture is not 160 x 96 16-bit RGB:\n${last_errors}")
endif()
check_png("${WORK}/developed.png")
if(last_errors MATCHES "warning")
  message(FATAL_ERROR "the synthetic clip gave a warning:\n${last_errors}")
endif()

# A mask that marks pixels beyond the frame develops all the same, with a line that says how many
# and names the first; a column as far as its schema type goes (4294967295) is one of them.
file(READ "${WORK}/sized/userPixelMask.xml" mask)
string(REPLACE "</userPixelMask>" "<pixelCoordinate><xPos>112</xPos><yPos>3</yPos></pixelCoordinate>
<pixelCoordinate><xPos>5</xPos><yPos>4000</yPos></pixelCoordinate>
<pixelCoordinate><xPos>4294967295</xPos><yPos>1</yPos></pixelCoordinate></userPixelMask>" mask "${mask}")
file(WRITE "${WORK}/sized/userPixelMask.xml" "${mask}")
run_checked("${HOST}" "${WORK}/sized" "${WORK}/marked.png")
string(FIND "${last_errors}" "develop_clip: warning: 3 of the 5 pixels that ${WORK}/sized/userPixelMask.xml marks lie \
outside the 112 x 72 frame and are left uncorrected; the first at (112, 3)\n" said)
if(said EQUAL -1)
  message(FATAL_ERROR "the pixels marked beyond the frame were not named:\n${last_errors}")
endif()
check_png("${WORK}/marked.png")

run_checked("${WRITER}" "${WORK}/frame.dru" "${WORK}/frame.image")
run_checked("${HOST}" --log --dru "${WORK}/frame.dru" "${WORK}/clip" "${WORK}/dru.png")
if(NOT last_errors MATCHES "BufferConversion +rgb/ushort/interleaved +40 x 12")
  message(FATAL_ERROR "the DRU frame did not come out 40 x 12:\n${last_errors}")
endif()
check_png("${WORK}/dru.png")
# A 40 x 32 frame whose every group takes its longest record is the largest of its size, 5429
# bytes: it is developed, and one byte more is refused (below).
run_checked("${WRITER}" "${WORK}/widest.dru" "${WORK}/widest.image" widest)
file(SIZE "${WORK}/widest.dru" widest_size)
if(NOT widest_size EQUAL 5429)
  message(FATAL_ERROR "the frame of longest groups is ${widest_size} bytes, not 5429")
endif()
run_checked("${HOST}" --log --dru "${WORK}/widest.dru" "${WORK}/clip" "${WORK}/widest.png")
if(NOT last_errors MATCHES "BufferConversion +rgb/ushort/interleaved +40 x 32")
  message(FATAL_ERROR "the frame of longest groups did not come out 40 x 32:\n${last_errors}")
endif()
check_png("${WORK}/widest.png")

# Both programs answer --help with their usage on standard output (exit 0), wherever it stands, and
# refuse an unknown option with a line naming it and the usage on standard error (exit 2); neither
# takes an option for a folder or file name.
foreach(program "${MAKER}" "${HOST}")
  execute_process(COMMAND "${program}" --help WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^usage: ")
    message(FATAL_ERROR "${program} --help gave ${status}:\n${output}\n${errors}")
  endif()
  execute_process(COMMAND "${program}" --no-such-option "${WORK}/clip" extra -h WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^usage: .*wherever it stands")
    message(FATAL_ERROR "${program} with -h last gave ${status}:\n${output}\n${errors}")
  endif()
  execute_process(COMMAND "${program}" "${WORK}/clip" --no-such-option WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "^[a-z_]+: unknown option '--no-such-option'\nusage: ")
    message(FATAL_ERROR "${program} with an unknown option gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()
foreach(name --help --no-such-option)
  if(EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "an option was taken for a name: ${WORK}/${name} was written")
  endif()
endforeach()

# develop_clip's help says what the options take, the largest frame and what the exit status means;
# the maker's says its sizes and what its exit status means. Both say that a standard output that
# cannot be written ends them with 1, the maker having written its clip.
execute_process(COMMAND "${HOST}" --help OUTPUT_VARIABLE output)
foreach(fact "--size WxH .* from 1 to 16384" "--dru FILE .* without the dead-pixel stage" "Exit status: 0 .* 1 .* 2 "
             "and when standard output \\(this help\\) could not\nbe written; 2 "
             "picture \\(its display size\\) may be at most 16384 x 16384 samples, and its RAW frame at most as large as\n16384 x 16384 samples of 16 bits \\(536870912 bytes"
             "--dru FILE .* most 16384 samples a side and, the decoder's ceiling, fewer than 268435456 in all\n *\\(16384 x 16382 at the full width\\)")
  if(NOT output MATCHES "${fact}")
    message(FATAL_ERROR "develop_clip --help does not say '${fact}':\n${output}")
  endif()
endforeach()
execute_process(COMMAND "${MAKER}" --help OUTPUT_VARIABLE output)
foreach(fact "160 x 96 by default, from 64 x 32 to 16384 x 16384, its width a multiple of 8 and\n *its height even"
             "may each be left out: CLIP_FOLDER 4096 2160 is a gen3 clip of that size" "Exit status: 0 .* 1 .* 2 "
             "and when\n *standard output could not be written \\(the clip is written all the same\\); 2 ")
  if(NOT output MATCHES "${fact}")
    message(FATAL_ERROR "make_synthetic_clip --help does not say '${fact}':\n${output}")
  endif()
endforeach()

# A number is decimal digits alone and in range: one that would wrap around 32 bits, a sign, a
# fraction or trailing letters is refused with a line naming the value and the usage (exit 2), and
# nothing is written.
function(expect_refused wrong)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "^[a-z_]+: ${wrong}\nusage: ")
    message(FATAL_ERROR "${ARGN} gave ${status}:\n${output}\n${errors}")
  endif()
endfunction()
expect_refused("--size takes .*'4294967456x96'" "${HOST}" --size 4294967456x96 "${WORK}/clip" "${WORK}/wrong.png")
expect_refused("--size takes .*'-4294967136x96'" "${HOST}" --size -4294967136x96 "${WORK}/clip" "${WORK}/wrong.png")
expect_refused("--size takes .*'160x96abc'" "${HOST}" --size 160x96abc "${WORK}/clip" "${WORK}/wrong.png")
expect_refused("DISPLAY_WIDTH .*'4294967360'" "${MAKER}" "${WORK}/wrong" gen3 4294967360 32)
expect_refused("DISPLAY_WIDTH .*'64abc'" "${MAKER}" "${WORK}/wrong" gen3 64abc 32)
expect_refused("DISPLAY_WIDTH .*'64\\.9'" "${MAKER}" "${WORK}/wrong" gen3 64.9 32)
expect_refused("DISPLAY_HEIGHT .*'\\+32'" "${MAKER}" "${WORK}/wrong" gen3 64 +32)
foreach(name wrong.png wrong)
  if(EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "a refused command wrote ${WORK}/${name}")
  endif()
endforeach()

# Every other refusal of a command line names what is wrong in the same way: a missing value, a
# missing or extra argument, an unknown generation and a negative size.
expect_refused("--dru needs a value" "${HOST}" "${WORK}/clip" "${WORK}/wrong.png" --dru)
expect_refused("OUT\\.png is missing" "${HOST}" "${WORK}/clip")
expect_refused("one argument too many: 'extra'" "${HOST}" "${WORK}/clip" "${WORK}/wrong.png" extra)
expect_refused("CLIP_FOLDER is missing" "${MAKER}")
expect_refused("the generation is gen3 or gen2, not 'gen4'" "${MAKER}" "${WORK}/wrong" gen4)
expect_refused("DISPLAY_WIDTH .*'-64'" "${MAKER}" "${WORK}/wrong" gen3 -64 32)
expect_refused("DISPLAY_HEIGHT is missing" "${MAKER}" "${WORK}/wrong" gen3 64)
expect_refused("one argument too many: 'extra'" "${MAKER}" "${WORK}/wrong" gen3 64 32 extra)
# Without a generation, the size follows the folder (below) and is refused in the same way: a word
# followed by one more is a width, also when it does not start with a digit; one alone or followed by
# two more is a generation.
expect_refused("DISPLAY_HEIGHT is missing" "${MAKER}" "${WORK}/wrong" 64)
expect_refused("DISPLAY_WIDTH .*'60'" "${MAKER}" "${WORK}/wrong" 60 32)
expect_refused("DISPLAY_HEIGHT .*'-32'" "${MAKER}" "${WORK}/wrong" 64 -32)
expect_refused("one argument too many: 'gen2'" "${MAKER}" "${WORK}/wrong" 64 32 gen2)
expect_refused("the generation is gen3 or gen2, not 'large'" "${MAKER}" "${WORK}/wrong" large 64 32)
expect_refused("DISPLAY_WIDTH is a whole number from 64 to 16384, a multiple of 8, not '\\+64'" "${MAKER}"
               "${WORK}/wrong" +64 32)
expect_refused("DISPLAY_WIDTH is a whole number from 64 to 16384, a multiple of 8, not ' 64'" "${MAKER}"
               "${WORK}/wrong" " 64" 32)
expect_refused("DISPLAY_WIDTH is a whole number from 64 to 16384, a multiple of 8, not 'large'" "${MAKER}"
               "${WORK}/wrong" large 32)
expect_refused("the generation is gen3 or gen2, not '\\+64'" "${MAKER}" "${WORK}/wrong" +64)
expect_refused("--dru needs a value" "${HOST}" --dru -- "${WORK}/clip" "${WORK}/wrong.png")

# `--` ends the options of both programs: the names after it are a folder and a picture even when
# they start with '-', --help among them.
file(MAKE_DIRECTORY "${WORK}/dashes")
execute_process(COMMAND "${MAKER}" -- -clip WORKING_DIRECTORY "${WORK}/dashes" RESULT_VARIABLE made
                ERROR_VARIABLE making)
execute_process(COMMAND "${HOST}" --log -- -clip --help WORKING_DIRECTORY "${WORK}/dashes" RESULT_VARIABLE developed
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT made EQUAL 0 OR NOT developed EQUAL 0 OR NOT EXISTS "${WORK}/dashes/-clip/frame.raw")
  message(FATAL_ERROR "names after -- gave ${made} and ${developed}:\n${making}\n${output}\n${errors}")
endif()
check_png("${WORK}/dashes/--help")

# An empty path or size (an unset variable in a script) is refused as well, rather than taken for
# an option left out or for the current folder.
foreach(option --dru --plugins --size)
  execute_process(COMMAND "${HOST}" ${option} "" "${WORK}/clip" "${WORK}/wrong.png" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "^develop_clip: ${option} takes [^\n]*(an empty value|not '')\nusage: ")
    message(FATAL_ERROR "develop_clip ${option} '' gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()
execute_process(COMMAND "${HOST}" "" "${WORK}/wrong.png" RESULT_VARIABLE status ERROR_VARIABLE errors)
execute_process(COMMAND "${HOST}" "${WORK}/clip" "" RESULT_VARIABLE second_status ERROR_VARIABLE second_errors)
if(NOT status EQUAL 2 OR NOT errors MATCHES "^develop_clip: CLIP_FOLDER is an empty path\nusage: "
   OR NOT second_status EQUAL 2 OR NOT second_errors MATCHES "^develop_clip: OUT\\.png is an empty path\nusage: ")
  message(FATAL_ERROR "develop_clip with an empty path gave ${status} and ${second_status}:\n${errors}\n${second_errors}")
endif()
execute_process(COMMAND "${MAKER}" "" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT errors MATCHES "^make_synthetic_clip: CLIP_FOLDER is an empty path\nusage: ")
  message(FATAL_ERROR "make_synthetic_clip with an empty folder gave ${status}:\n${output}\n${errors}")
endif()
foreach(name wrong.png wrong descriptor.xml)
  if(EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "a refused command wrote ${WORK}/${name}")
  endif()
endforeach()

# A picture written to standard output is the PNG alone, the one written to a file: the stage lines
# and the line naming the picture go to standard error.
execute_process(COMMAND "${HOST}" "${WORK}/clip" /dev/stdout COMMAND cat OUTPUT_FILE "${WORK}/piped.png"
                RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
file(SHA256 "${WORK}/developed.png" expected)
file(SHA256 "${WORK}/piped.png" piped)
if(NOT statuses STREQUAL "0;0" OR NOT piped STREQUAL expected OR NOT errors MATCHES "BufferConversion .*wrote ")
  message(FATAL_ERROR "develop_clip CLIP /dev/stdout | cat gave ${statuses}, not the picture alone:\n${errors}")
endif()

# Inputs far larger than they may be are refused at once, without being read whole (exit 1): a
# frame file that is a link to /dev/zero, named against the descriptor's size; a DRU frame that is
# /dev/zero or longer than the largest frame of the geometry its header gives; and, without --size,
# a DRU frame larger than the largest output.
function(expect_failed wrong)
  execute_process(COMMAND ${ARGN} TIMEOUT 60 RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "develop_clip: ${wrong}\n")
    message(FATAL_ERROR "${ARGN} gave ${status}:\n${output}\n${errors}")
  endif()
endfunction()
file(COPY "${WORK}/clip/" DESTINATION "${WORK}/endless")
file(REMOVE "${WORK}/endless/frame.raw")
file(CREATE_LINK /dev/zero "${WORK}/endless/frame.raw" SYMBOLIC)
expect_failed("[^\n]*frame\\.raw holds more than 42432 bytes, but the descriptor's 136 rows of 312 bytes need 42432"
              "${HOST}" "${WORK}/endless" "${WORK}/wrong.png")
expect_failed("/dev/zero: File is not Holva DRU" "${HOST}" --dru /dev/zero "${WORK}/clip" "${WORK}/wrong.png")
# A capture set of more members than its bytes pay for (each costs the reader far more memory than
# the 4 bytes of an empty element) is refused naming the file, before the road runs.
file(COPY "${WORK}/clip/" DESTINATION "${WORK}/marked-up")
file(READ "${WORK}/marked-up/frame.xml" frame)
string(REPEAT "<a/>" 100001 pieces)
string(REPLACE "</quorRawFrameCaptureSet>" "${pieces}</quorRawFrameCaptureSet>" frame "${frame}")
file(WRITE "${WORK}/marked-up/frame.xml" "${frame}")
expect_failed("INVALID_FORMAT: [^\n]*/marked-up/frame\\.xml: Failed to parse XML string\\. Reading the document would \
take more than 80 times its [0-9]+ bytes in memory: it holds too many members \\(sub elements and properties\\) for its \
size\\."
              "${HOST}" "${WORK}/marked-up" "${WORK}/wrong.png")
# A clip whose picture is wider or taller than the host develops is refused before the road runs,
# naming the clip and its size. The maker's widest and tallest clips (16384 samples, which the road
# takes, here with a DRU frame for the picture) are made a little too large, within their stored frames.
foreach(case "16384;32;displayWidth;16392;16392 x 32" "64;16384;displayHeight;16386;64 x 16386")
  list(GET case 0 width)
  list(GET case 1 height)
  list(GET case 2 side)
  list(GET case 3 larger)
  list(GET case 4 size)
  run_checked("${MAKER}" "${WORK}/large" gen3 ${width} ${height})
  run_checked("${HOST}" --dru "${WORK}/frame.dru" "${WORK}/large" "${WORK}/large.png")
  file(READ "${WORK}/large/descriptor.xml" descriptor)
  string(REPLACE "<${side}>16384" "<${side}>${larger}" descriptor "${descriptor}")
  file(WRITE "${WORK}/large/descriptor.xml" "${descriptor}")
  expect_failed("[^\n]*/large is a clip of a ${size} picture, larger than the 16384 samples a side of the pictures this host develops"
                "${HOST}" "${WORK}/large" "${WORK}/wrong.png")
endforeach()
# So is a clip whose picture is as wide as the width's schema type goes, 4294967295 samples.
file(REMOVE_RECURSE "${WORK}/widest")
file(COPY "${WORK}/clip/" DESTINATION "${WORK}/widest")
file(READ "${WORK}/widest/descriptor.xml" descriptor)
string(REGEX REPLACE "<displayWidth>[0-9]+" "<displayWidth>4294967295" descriptor "${descriptor}")
file(WRITE "${WORK}/widest/descriptor.xml" "${descriptor}")
expect_failed("[^\n]*/widest is a clip of a 4294967295 x 96 picture, larger than the 16384 samples a side of the pictures \
this host develops"
              "${HOST}" "${WORK}/widest" "${WORK}/wrong.png")
# So is a clip whose picture has no sample, a side of 0, and a frame's value outside its schema type
# (an exposure index of 0): the line names the file, the member and what the schema allows, and
# nothing is developed.
foreach(case "descriptor.xml;displayWidth;INVALID_VALUE;1" "descriptor.xml;displayHeight;INVALID_VALUE;1"
             "frame.xml;exposureIndex;INVALID_VALUE;1" "frame.xml;ndFilterIndex;INVALID_FORMAT;0")
  list(GET case 0 file)
  list(GET case 1 member)
  list(GET case 2 code)
  list(GET case 3 least)
  file(REMOVE_RECURSE "${WORK}/empty")
  file(COPY "${WORK}/clip/" DESTINATION "${WORK}/empty")
  file(READ "${WORK}/empty/${file}" metadata)
  math(EXPR outside "${least} - 1")
  string(REGEX REPLACE "<${member}>[0-9]+" "<${member}>${outside}" metadata "${metadata}")
  file(WRITE "${WORK}/empty/${file}" "${metadata}")
  expect_failed("${code}: [^\n]*/empty/${file}: Property '${member}' [^\n]*\\. ${member} takes a value from ${least} to 4294967295\\."
                "${HOST}" "${WORK}/empty" "${WORK}/wrong.png")
endforeach()
# A value that the schema allows and the image core or the transforms do not is refused naming the
# file, the member, the value and what is taken, the module's own line after it: the core takes an
# exposure index of 160 to 6400 for a gen3 clip and 160 to 3200 for a gen2 one, holds calibrations
# for 4 ND filters of the gen3 clip's camera, reads only a texture of its own format; the transforms
# read an ND filter index as a signed 32-bit number, develop two colour spaces, and the road's curves
# take a maxSampleValue of 1 to a maximum signal value of 0 (which Debayer names as the 0 it is given).
# A stage's refusal of the picture's geometry names the descriptor's members the module's line names,
# each with its value; one of the descriptor's other values names the file; a pitch the transforms
# cannot read names its value. Each case: the clip copied, its file, a regular expression and its
# replacement, the code and the line after the file's path.
set(core_step "Camera image core error code: ")
set(named_values "clip|frame.xml|<exposureIndex>[0-9]+|<exposureIndex>100|UNKNOWN_ERROR|Property 'exposureIndex' is 100, outside the 160 to 6400 that the image core takes: setParam exposureIndex ${core_step}3"
             "c7|frame.xml|<exposureIndex>[0-9]+|<exposureIndex>6400|UNKNOWN_ERROR|Property 'exposureIndex' is 6400, outside the 160 to 3200 that the image core takes: setParam exposureIndex ${core_step}3"
             "clip|frame.xml|<ndFilterIndex>[0-9]+|<ndFilterIndex>4|UNKNOWN_ERROR|Property 'ndFilterIndex' is 4, an ND filter that the image core holds no calibration for: Cic setNDFilter ${core_step}6"
             "clip|frame.xml|<ndFilterIndex>[0-9]+|<ndFilterIndex>2147483648|UNKNOWN_ERROR|Property 'ndFilterIndex' is 2147483648, past 2147483647, the largest that the transforms read it to: Element's 'uncompressedFrameCaptureSet' property 'ndFilterIndex' cannot be casted to 'i'\\."
             "clip|descriptor.xml|<primaries>[A-Z0-9]+|<primaries>Rec.709|INVALID_VALUE|Property 'colorSpace' is 'Rec\\.709/D65/Telu4', which the transforms do not develop: they develop 'RUGA3/D65/Telu3' and 'RUGA4/D65/Telu4': Unsupported color space 'Rec\\.709/D65/Telu4'\\."
             "clip|descriptor.xml|<textureData>3251|<textureData>3351|UNKNOWN_ERROR|Property 'textureData' is a blob of [0-9]+ bytes, no texture that the image core reads \\(its line before this one says why\\): loadTexture ${core_step}8"
             "clip|descriptor.xml|<sampledWidth>208|<sampledWidth>210|INVALID_VALUE|'storedWidth' is 208, 'sampledWidth' is 210: SampledWidth shall be positive and not greater than StoredWidth\\."
             "clip|descriptor.xml|<displayXOffset>24|<displayXOffset>60|INVALID_VALUE|'sampledWidth' is 208, 'displayWidth' is 160, 'displayXOffset' is 60: DisplayXOffset shall be non-negative and the sum of DisplayWidth and DisplayXOffset shall not be greater than the SampledWidth\\."
             "clip|descriptor.xml|<colorimetricDataSetIdentifier>[^<]*|<colorimetricDataSetIdentifier>P3M3|INVALID_VALUE|Invalid colorimetric dataset 'P3M3' for ProcessingModel Gen3\\."
             "clip|descriptor.xml|<colorFilterArrayLayout>rggb|<colorFilterArrayLayout>none|INVALID_STATE|Denoise: textureGen2 processing needs a Bayer pixel format\\."
             "clip|frame.xml|<pitch>312|<pitch>4294967296|INVALID_FORMAT|its \"pitch\" of 4294967296 bytes is past 4294967295, the largest that the transforms read it to\\."
             "clip|frame.xml|<pitch>312|<pitch>3a12|INVALID_FORMAT|the frame metadata has no valid \"pitch\": '3a12' is no whole number of bytes\\."
             "clip|descriptor.xml|<sensorName>|<maxSampleValue>1</maxSampleValue><sensorName>|INVALID_STATE|Property 'maxSampleValue' is 1, too small to develop: the road's curves take it to a maximum signal value of 0: Debayer: maxSampleValue '0' of 'ImageProcessingGen3' gives the maximum signal value 0, which clamps every sample to 0\\.")
# Each developed in the folder "dim"; and a folder whose name starts the module's own line ("Cic
# setNDFilter ...", "setParam ...", "Denoise: ...", "Dynamic ...", "SampledWidth ...", "Element's
# ...") is named all the same, as the path it is.
list(TRANSFORM named_values PREPEND "dim|")
list(APPEND named_values
     "C|clip|frame.xml|<ndFilterIndex>[0-9]+|<ndFilterIndex>4|UNKNOWN_ERROR|Property 'ndFilterIndex' is 4, an ND filter that the image core holds no calibration for: Cic setNDFilter ${core_step}6"
     "s|clip|frame.xml|<exposureIndex>[0-9]+|<exposureIndex>100|UNKNOWN_ERROR|Property 'exposureIndex' is 100, outside the 160 to 6400 that the image core takes: setParam exposureIndex ${core_step}3"
     "set|c7|frame.xml|<exposureIndex>[0-9]+|<exposureIndex>6400|UNKNOWN_ERROR|Property 'exposureIndex' is 6400, outside the 160 to 3200 that the image core takes: setParam exposureIndex ${core_step}3"
     "D|clip|descriptor.xml|<colorFilterArrayLayout>rggb|<colorFilterArrayLayout>none|INVALID_STATE|Denoise: textureGen2 processing needs a Bayer pixel format\\."
     "Dyn|clip|descriptor.xml|<sensorName>|<exposureIndex>801</exposureIndex><sensorName>|INVALID_VALUE|Property 'exposureIndex' is 801, unlike the 800 of Dyn/frame\\.xml, which LuMaTaLu needs it to equal: Dynamic 'exposureIndex' values in 'FrameCaptureSet' must be identical for every frame if a static 'exposureIndex' value is given in the 'PictureTrackDescriptor' \\(801\\)\\."
     "S|clip|descriptor.xml|<sampledWidth>208|<sampledWidth>210|INVALID_VALUE|'storedWidth' is 208, 'sampledWidth' is 210: SampledWidth shall be positive and not greater than StoredWidth\\."
     "E|clip|frame.xml|<ndFilterIndex>[0-9]+|<ndFilterIndex>2147483648|UNKNOWN_ERROR|Property 'ndFilterIndex' is 2147483648, past 2147483647, the largest that the transforms read it to: Element's 'uncompressedFrameCaptureSet' property 'ndFilterIndex' cannot be casted to 'i'\\.")
foreach(case IN LISTS named_values)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 folder)
  list(GET case 1 clip)
  list(GET case 2 file)
  list(GET case 3 pattern)
  list(GET case 4 replacement)
  list(GET case 5 code)
  list(GET case 6 line)
  file(REMOVE_RECURSE "${WORK}/${folder}")
  file(COPY "${WORK}/${clip}/" DESTINATION "${WORK}/${folder}")
  file(READ "${WORK}/${folder}/${file}" metadata)
  string(REGEX REPLACE "${pattern}" "${replacement}" metadata "${metadata}")
  file(WRITE "${WORK}/${folder}/${file}" "${metadata}")
  execute_process(COMMAND "${HOST}" "${folder}" "${WORK}/wrong.png" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "(^|\n)develop_clip: ${code}: ${folder}/${file}: ${line}\n$")
    message(FATAL_ERROR "${clip} in ${folder} with ${replacement} in ${file} gave ${status}:\n${errors}")
  endif()
endforeach()
# A text that is no value of its member's type is refused naming the file, the member, the text and the
# type in words; a text with a line break or another control character stays on the one line, the
# character escaped.
foreach(case "<colorTemperature>[0-9]+|<colorTemperature>abc|Property 'colorTemperature' is 'abc', not a whole number: Failed to parse 'abc' to 'l'\\."
             "<exposureIndex>[0-9]+|<exposureIndex>8\n00|Property 'exposureIndex' is '8\\\\n00', not a whole number: Failed to parse '8\\\\n00' to 'l'\\."
             "<whiteBalanceTint>[0-9.]+|<whiteBalanceTint>1.5\tx|Property 'whiteBalanceTint' is '1\\.5\\\\tx', not a number: Failed to parse '1\\.5\\\\tx' to 'f'\\.")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 pattern)
  list(GET case 1 replacement)
  list(GET case 2 line)
  file(REMOVE_RECURSE "${WORK}/typed")
  file(COPY "${WORK}/clip/" DESTINATION "${WORK}/typed")
  file(READ "${WORK}/typed/frame.xml" metadata)
  string(REGEX REPLACE "${pattern}" "${replacement}" metadata "${metadata}")
  file(WRITE "${WORK}/typed/frame.xml" "${metadata}")
  execute_process(COMMAND "${HOST}" "${WORK}/typed" "${WORK}/wrong.png" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "(^|\n)develop_clip: INVALID_FORMAT: [^\n]*/typed/frame\\.xml: ${line}\n$")
    message(FATAL_ERROR "a wrong-type value (${replacement}) gave ${status}:\n${errors}")
  endif()
endforeach()
# Whatever its length, a file longer than the largest frame of its size is refused: one byte past
# it, and a 40 x 12 frame (2069 bytes at most) with filler to 4096 bytes (the bytes read first) or
# far past them.
string(REPEAT "Z" 5000 padding)
file(SIZE "${WORK}/frame.dru" frame_size)
math(EXPR short_filler "4096 - ${frame_size}")
string(REPEAT "Z" ${short_filler} short_padding)
foreach(long "widest.dru;Z;5429 bytes of the largest 40 x 32"
             "frame.dru;${short_padding};2069 bytes of the largest 40 x 12"
             "frame.dru;${padding};2069 bytes of the largest 40 x 12")
  list(GET long 0 source)
  list(GET long 1 filler)
  list(GET long 2 largest)
  file(COPY_FILE "${WORK}/${source}" "${WORK}/long.dru")
  file(APPEND "${WORK}/long.dru" "${filler}")
  expect_failed("[^\n]*long\\.dru holds more than the ${largest} DRU frame" "${HOST}" --dru "${WORK}/long.dru"
                "${WORK}/clip" "${WORK}/wrong.png")
endforeach()
# A frame the road cannot develop is refused from its header, with or without --size, naming the file
# and its size: a side longer than the host develops (the longest frame of such a header would be
# gigabytes), a frame beyond the decoder's ceiling or of a depth it does not support (7 bits), or one
# that the road's first stage refuses, its picture no wider or taller than the overscan bands mirrored
# around it (a 14-column picture has a band of 16 columns after it, to make the width a multiple of 8).
# Each file is a frame's header (planes of the given size and depth) without its rows, then filler;
# the DRU frame may also come through a pipe.
function(write_dru_header path plane_width plane_height bits)
  execute_process(COMMAND sh -c [[
      byte() { printf "\\$(printf %03o "$1")"; }
      u32() { for shift in 24 16 8 0; do byte $(( ($1 >> shift) & 255 )); done; }
      { printf 'DRU0\001\000\000\000\000\000\004\000\001'
        for plane in 1 2 3 4; do printf R; u32 "$1"; u32 "$2"; byte "$3"; done; } > "$4"]]
                          sh ${plane_width} ${plane_height} ${bits} "${path}")
endfunction()
set(larger "frame, larger than the 16384 samples a side of the frames this host develops")
set(ceiling "frame, of 268435456 samples, beyond the decoder's ceiling: it decodes fewer than 268435456")
set(band "frame, which the road cannot develop: Raw image overscan band of")
set(narrow "${band} '10' columns must be smaller than the '10' columns it mirrors\\.")
set(unaligned "${band} '16' columns must be smaller than the '14' columns it mirrors\\.")
set(smaller "${band} '10' rows must be smaller than the '10' rows it mirrors\\.")
foreach(case "8200;1;12;unsized;16400 x 2 ${larger}" "8200;1;12;sized;16400 x 2 ${larger}"
             "1;16777216;16;sized;2 x 33554432 ${larger}" "1;67108863;16;sized;2 x 134217726 ${larger}"
             "8192;8192;12;unsized;16384 x 16384 ${ceiling}" "5;20;12;unsized;10 x 40 ${narrow}"
             "7;20;12;sized;14 x 40 ${unaligned}"
             "20;20;7;unsized;40 x 40 frame, which the decoder refuses: Provided file is not supported by this version of the Holva DRU SDK"
             # the last, which the pipe below gives again
             "20;5;12;sized;40 x 10 ${smaller}")
  list(GET case 3 size)
  list(GET case 4 expected)
  list(SUBLIST case 0 3 geometry)
  write_dru_header("${WORK}/geometry.dru" ${geometry})
  file(APPEND "${WORK}/geometry.dru" "${padding}")
  if(size STREQUAL "sized")
    set(size --size 64x32)
  else()
    set(size "")
  endif()
  expect_failed("[^\n]*geometry\\.dru is a ${expected}" "${HOST}" ${size} --dru "${WORK}/geometry.dru" "${WORK}/clip"
                "${WORK}/wrong.png")
endforeach()
execute_process(COMMAND cat "${WORK}/geometry.dru" /dev/zero
                COMMAND "${HOST}" --size 64x32 --dru /dev/stdin "${WORK}/clip" "${WORK}/wrong.png" TIMEOUT 60
                RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
list(GET statuses 1 status)
if(NOT status EQUAL 1 OR NOT errors MATCHES "develop_clip: /dev/stdin is a 40 x 10 ${smaller}\n")
  message(FATAL_ERROR "a DRU frame too small to develop, through a pipe, gave ${statuses}:\n${errors}")
endif()
# An empty or short file is named with its length.
file(WRITE "${WORK}/short.dru" "")
expect_failed("[^\n]*short\\.dru holds 0 bytes, fewer than the 53 bytes of a DRU frame's header" "${HOST}" --dru
              "${WORK}/short.dru" "${WORK}/clip" "${WORK}/wrong.png")
if(EXISTS "${WORK}/wrong.png")
  message(FATAL_ERROR "a refused input wrote ${WORK}/wrong.png")
endif()
# The output is tried before the development: a missing output folder is reported before any stage
# runs (exit 1), and nothing is left behind.
execute_process(COMMAND "${HOST}" "${WORK}/clip" "${WORK}/no-such-folder/out.png" RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 1 OR NOT errors MATCHES "cannot write [^\n]*/no-such-folder/out.png: No such file or directory"
   OR "${output}${errors}" MATCHES "ImageInput")
  message(FATAL_ERROR "a missing output folder gave ${status}, after developing:\n${output}\n${errors}")
endif()
# A clip folder that does not exist is named as such, and so is one that is a file.
file(WRITE "${WORK}/a-file" "")
file(CREATE_LINK "no-such-folder" "${WORK}/dangling-clip" SYMBOLIC)
foreach(case "no-such-clip|does not exist" "a-file|is not a folder"
             "dangling-clip|is a symbolic link to no-such-folder, which does not exist")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 reason)
  execute_process(COMMAND "${HOST}" "${WORK}/${name}" "${WORK}/out.png" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors STREQUAL "develop_clip: clip folder ${WORK}/${name} ${reason}\n")
    message(FATAL_ERROR "the clip folder ${name} gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()
# So is a link into a folder that does not exist, for both programs, as a shell's `>` reports it: the
# link stays a link, and no file takes its name.
file(MAKE_DIRECTORY "${WORK}/dangling/clip")
file(CREATE_LINK "no-such-folder/out.png" "${WORK}/dangling/out.png" SYMBOLIC)
file(CREATE_LINK "no-such-folder/frame.raw" "${WORK}/dangling/clip/frame.raw" SYMBOLIC)
foreach(case "develop_clip|out.png|${HOST},${WORK}/clip,${WORK}/dangling/out.png"
             "make_synthetic_clip|clip/frame.raw|${MAKER},${WORK}/dangling/clip")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 program)
  list(GET case 1 link)
  list(GET case 2 command)
  string(REPLACE "," ";" command "${command}")
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT IS_SYMLINK "${WORK}/dangling/${link}"
     OR NOT errors MATCHES "${program}: cannot write ${WORK}/dangling/${link}: No such file or directory\n"
     OR "${output}${errors}" MATCHES "ImageInput")
    message(FATAL_ERROR "${program} writing through a link into a missing folder gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()

# A clip folder whose path goes through a file is refused with a line naming it and why (exit 1).
file(WRITE "${WORK}/dangling/file" "")
foreach(folder "${WORK}/dangling/file" "${WORK}/dangling/file/clip")
  execute_process(COMMAND "${MAKER}" "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors STREQUAL "make_synthetic_clip: cannot open the folder ${folder}: Not a directory\n")
    message(FATAL_ERROR "make_synthetic_clip ${folder} gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()

# A clip file that leads to a device refusing its bytes (frame.raw a link to /dev/full) fails the run
# before any new file takes its name: the earlier clip's files stay as they were, and nothing is left
# beside them.
run_checked("${MAKER}" "${WORK}/full/clip" gen2 64 32)
file(REMOVE "${WORK}/full/clip/frame.raw")
file(CREATE_LINK /dev/full "${WORK}/full/clip/frame.raw" SYMBOLIC)
set(metadata descriptor.xml frame.xml userPixelMask.xml)
set(before "")
foreach(name IN LISTS metadata)
  file(SHA256 "${WORK}/full/clip/${name}" hash)
  list(APPEND before "${hash}")
endforeach()
execute_process(COMMAND "${MAKER}" "${WORK}/full/clip" gen3 64 32 RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
set(after "")
foreach(name IN LISTS metadata)
  file(SHA256 "${WORK}/full/clip/${name}" hash)
  list(APPEND after "${hash}")
endforeach()
file(GLOB names LIST_DIRECTORIES true RELATIVE "${WORK}/full/clip" "${WORK}/full/clip/*" "${WORK}/full/clip/.*")
list(SORT names)
if(NOT status EQUAL 1
   OR NOT errors STREQUAL "make_synthetic_clip: cannot write ${WORK}/full/clip/frame.raw: No space left on device\n"
   OR NOT after STREQUAL before OR NOT names STREQUAL "descriptor.xml;frame.raw;frame.xml;userPixelMask.xml")
  message(FATAL_ERROR "make_synthetic_clip with frame.raw a link to /dev/full gave ${status}, left ${names}, "
                      "the metadata ${after} where it was ${before}:\n${output}\n${errors}")
endif()

# A run cut short by a file size limit, with SIGXFSZ ending the process or ignored (the write then
# fails), leaves what was there before: the earlier picture, the earlier clip whole (no new
# descriptor beside an earlier frame), and no temporary file.
run_checked("${MAKER}" "${WORK}/limited/clip" gen3)
run_checked("${HOST}" "${WORK}/limited/clip" "${WORK}/limited/developed.png")
folder_state("${WORK}/limited" before)
foreach(signal_action "" "trap '' XFSZ;")
  # The maker's run into a new folder, however deep, makes none.
  foreach(command "${HOST} ${WORK}/limited/clip ${WORK}/limited/developed.png"
                  "${MAKER} ${WORK}/limited/clip gen2 1024 512"
                  "${MAKER} ${WORK}/limited/new/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/clip gen2 1024 512")
    # 32 blocks of 512 or 1024 bytes: more than a descriptor, less than the picture or the frame.
    execute_process(COMMAND sh -c "${signal_action} ulimit -f 32; exec ${command}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    folder_state("${WORK}/limited" after)
    if(status EQUAL 0 OR NOT after STREQUAL before OR EXISTS "${WORK}/limited/new")
      message(FATAL_ERROR "'${signal_action} ${command}' under a file size limit gave ${status}:\n${output}\n${errors}\n"
                          "before:\n${before}after:\n${after}")
    endif()
  endforeach()
endforeach()

# Standard output as OUT.png is written through its descriptor, however the path spells it: a log
# that it appends to keeps its earlier lines, and the lines written around the picture stay around it.
foreach(stdout /dev/stdout /dev/./stdout /proc/thread-self/fd/1)
  file(WRITE "${WORK}/log.txt" "an earlier log\n")
  execute_process(COMMAND sh -c "{ echo first; \"$0\" \"$1\" \"$3\"; echo last; } >> \"$2\"" "${HOST}"
                          "${WORK}/clip" "${WORK}/log.txt" "${stdout}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(READ "${WORK}/log.txt" head LIMIT 29 HEX)
  file(SIZE "${WORK}/log.txt" size)
  math(EXPR tail_offset "${size} - 5")
  file(READ "${WORK}/log.txt" tail OFFSET ${tail_offset} HEX)
  # "an earlier log\nfirst\n", the PNG signature; "last\n"
  if(NOT status EQUAL 0 OR NOT head STREQUAL "616e206561726c696572206c6f670a66697273740a89504e470d0a1a0a"
     OR NOT tail STREQUAL "6c6173740a")
    message(FATAL_ERROR "develop_clip to ${stdout} appended to a log gave ${status}, ${head} ... ${tail}:\n${errors}")
  endif()
endforeach()

# A reader of the messages that goes away ends the program by SIGPIPE: the folder keeps the earlier
# picture or the complete new one, and nothing else.
file(MAKE_DIRECTORY "${WORK}/piped")
run_checked("${HOST}" "${WORK}/clip" "${WORK}/piped/developed.png")
execute_process(COMMAND sh -c "\"$0\" \"$1\" \"$2\" 2>&1 | head -c 1" "${HOST}" "${WORK}/clip"
                        "${WORK}/piped/developed.png" OUTPUT_QUIET ERROR_QUIET)
file(GLOB names LIST_DIRECTORIES true RELATIVE "${WORK}/piped" "${WORK}/piped/*" "${WORK}/piped/.*")
if(NOT names STREQUAL "developed.png")
  message(FATAL_ERROR "a reader of the messages that went away left ${names}")
endif()
check_png("${WORK}/piped/developed.png")
