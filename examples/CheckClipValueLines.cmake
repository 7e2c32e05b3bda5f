# Runs the example host on copies of the smallest synthetic clip, each with one metadata value changed,
# and checks that a value its schema type allows is developed or refused with a line that names the
# file, the member, the value and the limit it passes, the module's own line after it; and that a
# member the host reads once, or an option, given twice is refused.
#   -DMAKER=make_synthetic_clip -DHOST=develop_clip -DWORK=folder
include("${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run_checked("${MAKER}" "${WORK}/clip" gen3 64 32)

# Each case: the file, a regular expression and its replacement, then the code and the line of the
# refusal, or "developed" for a clip that is developed.
set(past "past 2147483647, the largest that the transforms read it to")
set(cases)
foreach(value 2147483648 4294967295)
  list(APPEND cases
       "frame.xml|<exposureIndex>[0-9]+|<exposureIndex>${value}|UNKNOWN_ERROR|Property 'exposureIndex' is ${value}, ${past}: Element's 'uncompressedFrameCaptureSet' property 'exposureIndex' cannot be casted to 'j'\\."
       "descriptor.xml|<clipStartFrameNumber>0|<clipStartFrameNumber>${value}|developed"
       "descriptor.xml|<sensorName>|<maxSampleValue>${value}</maxSampleValue><sensorName>|developed"
       "descriptor.xml|<sensorName>|<exposureIndex>${value}</exposureIndex><sensorName>|INVALID_STATE|Property 'exposureIndex' is ${value}, outside the 160 to 6400 that LuMaTaLu takes: LuMaTaLu: ExposureIndexOverride value '${value}' is outside of \\[160; 6400\\] range\\.")
  foreach(member storedWidth storedHeight sampledWidth sampledHeight sampledXOffset sampledYOffset displayXOffset
                 displayYOffset)
    list(APPEND cases
         "descriptor.xml|<${member}>[0-9]+|<${member}>${value}|UNKNOWN_ERROR|Property '${member}' is ${value}, ${past}: Element's 'quorRawPictureTrackDescriptor' property '${member}' cannot be casted to 'j'\\.")
  endforeach()
endforeach()
# A maxSampleValue that the road's curves take below the output table's first entry past its black
# offset; a descriptor's exposure index unlike its frame's; a unit calibration, imaging parameters or
# colour tables that the image core does not load, and a filter map without its tables; a pitch
# given twice.
list(APPEND cases
     "descriptor.xml|<sensorName>|<maxSampleValue>231</maxSampleValue><sensorName>|INVALID_STATE|Property 'maxSampleValue' is 231, which the road's curves take to the output LUT limit 231, outside the 257 to 262143 that LuMaTaLu's output table takes: maxSampleValue '3' of 'ImageProcessingGen3' gives the output LUT limit 231, outside \\[257; 262143\\]\\."
     "descriptor.xml|<sensorName>|<exposureIndex>801</exposureIndex><sensorName>|INVALID_VALUE|Property 'exposureIndex' is 801, unlike the 800 of [^\n]*/changed/frame\\.xml, which LuMaTaLu needs it to equal: Dynamic 'exposureIndex' values in 'FrameCaptureSet' must be identical for every frame if a static 'exposureIndex' value is given in the 'PictureTrackDescriptor' \\(801\\)\\."
     "descriptor.xml|<imageProcessingModel>|<unitCalibrationData>00112233</unitCalibrationData><imageProcessingModel>|UNKNOWN_ERROR|Property 'unitCalibrationData' is a blob of 4 bytes, no unit calibration that the image core reads: getUcalRecordFromBlob failed\\. Camera image core error code: 6"
     "descriptor.xml|<imageProcessingModelParametersDataArray>[0-9a-f]+|<imageProcessingModelParametersDataArray>00112233 4455|UNKNOWN_ERROR|Property 'imageProcessingModelParametersDataArray' is 2 blobs of 4 and 2 bytes, data sets that the image core does not read: loadImagingParameterData failed\\. Camera image core error code: 6"
     "descriptor.xml|<imageProcessingModelParametersDataArray>|<tbccForwardFilterMap>0 1</tbccForwardFilterMap><tbccForwardDataSets>00112233</tbccForwardDataSets><imageProcessingModelParametersDataArray>|UNKNOWN_ERROR|Property 'tbccForwardDataSets' is 1 blob of 4 bytes, tables that the image core does not take with the 'tbccForwardFilterMap' of '0 1': setTbccBlobSetAndNdFilterMap failed\\. Camera image core error code: 3"
     "descriptor.xml|<imageProcessingModelParametersDataArray>|<tbccForwardFilterMap>0 1</tbccForwardFilterMap><imageProcessingModelParametersDataArray>|INVALID_FORMAT|Property 'tbccForwardFilterMap' is '0 1', without the 'tbccForwardDataSets' it maps ND filters to: Property 'tbccForwardFilterMap' is present and has entries but 'tbccForwardDataSets' are not present in the provided 'quorRawPictureTrackDescriptor'\\."
     "frame.xml|(<pitch>[0-9]+</pitch>)|\\1\\1|INVALID_FORMAT|pitch is given more than once in quorRawFrameCaptureSet[;] the host reads it once\\.")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 pattern)
  list(GET case 2 replacement)
  list(GET case 3 code)
  file(REMOVE_RECURSE "${WORK}/changed")
  file(COPY "${WORK}/clip/" DESTINATION "${WORK}/changed")
  file(READ "${WORK}/changed/${file}" metadata)
  string(REGEX REPLACE "${pattern}" "${replacement}" changed "${metadata}")
  if(changed STREQUAL metadata)
    message(FATAL_ERROR "${pattern} is not in ${file}")
  endif()
  file(WRITE "${WORK}/changed/${file}" "${changed}")
  file(REMOVE "${WORK}/changed.png")
  execute_process(COMMAND "${HOST}" "${WORK}/changed" "${WORK}/changed.png" RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(code STREQUAL "developed")
    if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/changed.png")
      message(FATAL_ERROR "${replacement} in ${file} was not developed (${status}):\n${errors}")
    endif()
    continue()
  endif()
  list(GET case 4 line)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "(^|\n)develop_clip: ${code}: [^\n]*/changed/${file}: ${line}\n$"
     OR EXISTS "${WORK}/changed.png")
    message(FATAL_ERROR "${replacement} in ${file} gave ${status}:\n${errors}")
  endif()
endforeach()

# An option that takes a value is given once: a second would replace the first without a word.
foreach(option "--size;64x32;--size;32x16" "--plugins;${WORK};--plugins;${WORK}" "--dru;a.dru;--dru;b.dru")
  list(GET option 0 name)
  execute_process(COMMAND "${HOST}" ${option} "${WORK}/clip" "${WORK}/twice.png" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "^develop_clip: ${name} is given more than once\nusage: "
     OR EXISTS "${WORK}/twice.png")
    message(FATAL_ERROR "develop_clip ${option} gave ${status}:\n${output}\n${errors}")
  endif()
endforeach()
