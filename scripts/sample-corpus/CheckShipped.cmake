# Writes the sample corpus and event file afresh and compares them byte for byte with the
# shipped ones: a change of the generator without scripts/make-sample-corpus fails here.
execute_process(COMMAND ${GENERATOR} ${OUT}/sample_tweets.txt ${OUT}/sample_events.txt RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
foreach(name sample_tweets.txt sample_events.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${DATA}/${name} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "data/${name} is not what the generator writes: run scripts/make-sample-corpus")
  endif()
endforeach()
