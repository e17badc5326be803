# Run by pkgbuild (as devtools and remotes build a folder) in the package's
# folder before it builds it: in a clone, the suite's sources go into src/
# as configure copies them, so that the built package carries them.
if (file.exists("copy-sources") && dir.exists("../engine")) {
  if (system2("sh", c("./copy-sources", ".")) != 0) stop("copy-sources failed")
}
