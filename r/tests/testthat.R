library(testthat)
library(divsuite)

test_check("divsuite")
