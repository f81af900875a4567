# Empties ROOT and makes its folders NAMES (comma-separated) in it, so that
# short fuzz runs start from the seeds alone and take the same time each run.
string(REPLACE "," ";" names "${NAMES}")
file(REMOVE_RECURSE "${ROOT}")
foreach(name ${names})
  file(MAKE_DIRECTORY "${ROOT}/${name}")
endforeach()
