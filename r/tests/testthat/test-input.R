# What the functions take: dist objects and matrices, names, groups, risks,
# settings; and the errors of what they refuse.

# A, B, C with d(A, B) = 1, d(A, C) = 2, d(B, C) = 3: V = 4, and each V(S - i)
# is the distance of the other two.
abc <- from_upper(3, c(1, 2, 3), c("A", "B", "C"))

test_that("small sets give the values of the recursion", {
  expect_identical(diversity(abc), 4)
  expect_identical(diversity(from_upper(2, 4.5)), 4.5)
  losses <- element_losses(abc)
  expect_identical(losses$element, c("A", "B", "C"))
  expect_identical(losses$without, c(3, 2, 1))
  expect_identical(losses$loss, c(1, 2, 3))
  expect_identical(losses$loss_percent, c(1, 2, 3) / 4 * 100)
  # Zero and negative distances are fine.
  expect_identical(diversity(from_upper(3, c(-1, 0, 2))), 1)
})

test_that("a dist object and its matrix give the same results", {
  d <- dist(USArrests[1:9, ])
  m <- as.matrix(d)
  expect_identical(diversity(d), diversity(m))
  expect_identical(element_losses(d), element_losses(m))
  expect_identical(best_path(d)$path, best_path(m)$path)
  risk <- setNames(seq(0.1, 0.9, by = 0.1), labels(d))
  expect_identical(expected_diversity(d, risk), expected_diversity(m, risk))
  expect_identical(element_losses(d)$element, rownames(USArrests)[1:9])
})

test_that("a matrix's two halves must agree, unless `triangle` names the one to read", {
  m <- from_upper(4, c(4, 3, 7, 2, 6, 5), c("a", "b", "c", "d"))
  value <- diversity(m)
  # Two pairs differ; the first in reading order, row by row, is named.
  skewed <- m
  skewed[3, 2] <- 1
  skewed[4, 1] <- 9
  lower <- diversity(as.dist(skewed))
  expect_false(identical(lower, value))
  # Halves within 1e-12 of the largest distance agree.
  near <- m
  near[4, 1] <- 7 * (1 + 1e-13)
  beyond <- m
  beyond[4, 1] <- 7 * (1 + 1e-11)
  no_lower <- m
  no_lower[lower.tri(m, diag = TRUE)] <- NA
  no_upper <- m
  no_upper[upper.tri(m, diag = TRUE)] <- NA
  na_both <- m
  na_both[1, 2] <- na_both[2, 1] <- NA
  na_one <- m
  na_one[2, 1] <- NA
  frame <- as.data.frame(m)
  cases <- list(
    list(quote(diversity(skewed)), paste0(
      "not symmetric: its distance between a and d is 7 above the diagonal \\(row 1, ",
      "column 4\\) but 9 below it; give triangle = \"upper\" or \"lower\".*as.dist")),
    list(quote(diversity(skewed, triangle = "upper")), value),
    list(quote(diversity(skewed, triangle = "lower")), lower),
    list(quote(best_path(skewed, triangle = "lower")$diversity), lower),
    list(quote(element_losses(skewed)), "not symmetric"),
    list(quote(diversity(near)), value),
    list(quote(diversity(beyond)), "between a and d is 7 above .* but 7\\.0000000001 below"),
    list(quote(diversity(no_lower)), value),
    list(quote(diversity(no_upper)), value),
    list(quote(diversity(na_both)), "between a and b \\(row 1, column 2\\) is NA, not a finite"),
    list(quote(diversity(na_one)), "between a and b is 4 above the diagonal .* but NA below"),
    list(quote(diversity(from_upper(3, c(-1, 0, 2)))), 1),
    list(quote(diversity(as.dist(m))), value),
    list(quote(diversity(as.dist(m), triangle = "upper")), value),
    list(quote(diversity(frame)), value),
    list(quote(diversity(as.data.frame(skewed))), "not symmetric"),
    list(quote(diversity(m, triangle = "both")), "`triangle` must be NULL")
  )
  run <- function(cases) {
    for (case in cases) {
      label <- deparse(case[[1]])
      if (is.character(case[[2]])) {
        expect_error(eval(case[[1]]), case[[2]], label = label)
      } else {
        expect_identical(eval(case[[1]]), case[[2]], label = label)
      }
    }
  }
  run(cases)
  skip_if_not_installed("tibble")
  run(list(list(quote(diversity(tibble::as_tibble(m))), value),
           list(quote(diversity(tibble::as_tibble(skewed))), "not symmetric")))
})

test_that("names of any length and characters work; without names, elements are numbered", {
  labels <- c("a name far longer than ten characters", "x y\tz", "'quoted'", "\u00e9l\u00e9ment",
              "(a,b);")
  m <- from_upper(5, c(4, 3, 7, 2, 6, 5, 1, 8, 9, 2.5), labels)
  expect_identical(element_losses(m)$element, labels)
  path <- best_path(m)
  expect_setequal(path$leaves, labels)
  expect_true(all(c(path$path$representative, path$path$link) %in% labels))
  unnamed <- unname(m)
  expect_identical(element_losses(unnamed)$element, as.character(1:5))
  expect_identical(element_losses(unnamed)$loss, element_losses(m)$loss)
  expect_identical(element_losses(as.dist(unnamed))$element, as.character(1:5))
})

test_that("groups as a list, a factor or a named vector give the same table", {
  m <- from_upper(5, c(4, 3, 7, 2, 6, 5, 1, 8, 9, 2.5), c("a", "b", "c", "d", "e"))
  by_list <- group_losses(m, list(one = c("a", "c"), two = "e", none = character(0)))
  expect_identical(by_list$group, c("one", "two", "none"))
  expect_identical(by_list$size, c(2L, 1L, 0L))
  # Removing nothing leaves V(S); removing one element is its element loss.
  expect_identical(by_list$without[3], diversity(m))
  expect_identical(by_list$loss[2], element_losses(m)$loss[5])
  expect_identical(by_list$without[1], diversity(m[c(2, 4, 5), c(2, 4, 5)]))
  by_factor <- group_losses(m, factor(c("one", NA, "one", NA, "two"), c("one", "two", "none")))
  expect_identical(by_factor, by_list)
  by_name <- group_losses(m, c(e = "two", c = "one", b = NA, a = "one", d = NA))
  expect_identical(by_name, by_list[1:2, ])
  expect_identical(group_losses(m, list(c("a", "b")))$group, "1")
})

test_that("risks by name or in element order give the same result", {
  risk <- c(A = 0.5, B = 0.2, C = 0.9)
  by_name <- expected_diversity(abc, risk[c("C", "A", "B")])
  expect_identical(by_name, expected_diversity(abc, unname(risk)))
  expect_identical(by_name$elements$loss_probability, unname(risk))
  # P(ABC) = .04, P(AB) = .36, P(AC) = .04, P(BC) = .01 at risks .2, .5, .9.
  three <- expected_diversity(abc, c(A = 0.2, B = 0.5, C = 0.9))
  expect_equal(three$expected, 0.63, tolerance = 1e-12)
  expect_true(three$exact)
  expect_identical(three$scenarios, 8)
  sampled <- expected_diversity(abc, risk, samples = 500, seed = 3)
  expect_false(sampled$exact)
  expect_identical(sampled$samples, 500)
  expect_identical(sampled, expected_diversity(abc, risk, samples = 500, seed = 3))
  expect_false(identical(sampled$expected, expected_diversity(abc, risk, samples = 500,
                                                              seed = 4)$expected))
  # Beyond the exact limit the sum is estimated, with divrisk's default samples.
  beyond <- expected_diversity(abc, risk, exact_limit = 2)
  expect_false(beyond$exact)
  expect_identical(beyond$samples, 10000)
})

test_that("threads and the memory limit never change a value", {
  set.seed(5)
  m <- from_upper(24, runif(276))
  one <- element_losses(m, threads = 1)
  expect_identical(element_losses(m, threads = 4, memory = 2^28), one)
  expect_identical(element_losses(m, memory = "256M"), one)
  expect_identical(best_path(m, threads = 3), best_path(m, threads = 1))
})

test_that("within scores sum to 0, and fst weighs them against the losses", {
  m <- from_upper(5, c(4, 3, 7, 2, 6, 5, 1, 8, 9, 2.5), c("a", "b", "c", "d", "e"))
  within <- c(e = 0.7, a = 0.6, b = 0.5, c = 0.65, d = 0.55)  # in another order
  plain <- element_losses(m)
  scored <- element_losses(m, within = within, fst = 1)
  expect_equal(sum(scored$within_percent), 0)
  expect_identical(scored$between_percent, plain$loss_percent)
  expect_equal(scored$aggregate_percent, scored$between_percent)
  expect_equal(element_losses(m, within = within, fst = 0)$aggregate_percent,
               scored$within_percent)
  expect_equal(scored$five_to_one_percent,
               (5 * scored$between_percent + scored$within_percent) / 6)
  expect_null(element_losses(m, within = within)$aggregate_percent)
  # A group of one is its element.
  groups <- group_losses(m, list(one = "c", two = c("a", "b")), within = within, fst = 0.2)
  expect_identical(groups$within_percent[1],
                   element_losses(m, within = within, fst = 0.2)$within_percent[3])
  cases <- list(
    list(quote(element_losses(m, fst = 0.1)), "`fst` needs `within`"),
    list(quote(element_losses(m, within = within, fst = 2)), "`fst` must be a number from 0 to 1"),
    list(quote(element_losses(m, within = c(within, f = 1))), "names 'f', not an element"),
    list(quote(element_losses(m, within = within[-1])), "has no value for 'e'"),
    list(quote(element_losses(m, within = replace(within, 2, -1))), "of 'a' is -1"),
    list(quote(element_losses(m, within = within * 0)), "every within value is 0"))
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
})

test_that("threads come from the option, else half the processors, 2 under R CMD check", {
  processors <- divsuite:::.suite_defaults()$processors
  cases <- list(
    list(option = NULL, check = "", threads = max(1L, processors %/% 2L), source = "half the"),
    list(option = 3, check = "", threads = 3L, source = "option divsuite.threads"),
    list(option = NULL, check = "TRUE", threads = min(2L, processors), source = "R CMD check"),
    list(option = NULL, check = "false", threads = max(1L, processors %/% 2L), source = "half"))
  for (case in cases) {
    old_option <- options(divsuite.threads = case$option)
    old_check <- Sys.getenv("_R_CHECK_LIMIT_CORES_", NA)
    if (case$check == "") Sys.unsetenv("_R_CHECK_LIMIT_CORES_") else
      Sys.setenv("_R_CHECK_LIMIT_CORES_" = case$check)
    settings <- divsuite_settings()
    options(old_option)
    if (is.na(old_check)) Sys.unsetenv("_R_CHECK_LIMIT_CORES_") else
      Sys.setenv("_R_CHECK_LIMIT_CORES_" = old_check)
    label <- paste(deparse(case$option), case$check)
    expect_identical(settings$threads, case$threads, label = label)
    expect_match(settings$threads_source, case$source, label = label)
    expect_output(print(settings), "threads: ", label = label)
  }
  old <- options(divsuite.threads = 0)
  on.exit(options(old))
  expect_error(diversity(abc), "the option divsuite.threads must be a whole number")
})

test_that("random paths repeat with their seed, and with set.seed", {
  set.seed(1)
  m <- from_upper(40, runif(780))
  once <- diversity(m, exact = FALSE, seed = 7)
  expect_identical(diversity(m, exact = FALSE, seed = 7), once)
  expect_lte(once, diversity(m))
  set.seed(2)
  first <- diversity(m, exact = FALSE, paths = 50)
  set.seed(2)
  expect_identical(diversity(m, exact = FALSE, paths = 50), first)
  # So do the expected diversity's samples.
  risk <- rep(0.5, 40)
  set.seed(2)
  sampled <- expected_diversity(m, risk, samples = 100)
  set.seed(2)
  expect_identical(expected_diversity(m, risk, samples = 100), sampled)
  expect_identical(expected_diversity(m, risk, samples = 100, seed = sampled$seed), sampled)
  # Below 31 elements exact = FALSE changes nothing: the values are exact.
  expect_identical(diversity(m[1:30, 1:30], exact = FALSE), diversity(m[1:30, 1:30]))
  # Random paths take sets of any size.
  big <- from_upper(70, runif(70 * 69 / 2))
  expect_gt(diversity(big, exact = FALSE, paths = 10, seed = 1), 0)
})

test_that("what cannot be computed stops with a message that says why", {
  set.seed(3)
  large <- from_upper(65, runif(65 * 64 / 2))
  largest <- from_upper(1025, runif(1025 * 1024 / 2))
  wide <- matrix(1, 3, 4)
  with_na <- abc
  with_na[1, 3] <- with_na[3, 1] <- NA
  with_inf <- abc
  with_inf[2, 3] <- with_inf[3, 2] <- -Inf
  huge <- from_upper(3, c(1, .Machine$double.xmax, 1))
  # Fine for V, too large for the squares of divrisk's deviations.
  far <- from_upper(3, c(1, 1e150, 1))
  expect_identical(diversity(far), 1e150 + 1)
  twice <- from_upper(3, c(1, 2, 3), c("A", "B", "A"))
  crossed <- abc
  colnames(crossed) <- c("A", "C", "B")
  pool <- from_upper(40, runif(780))
  cases <- list(
    list(quote(diversity(wide)), "must be square: it has 3 rows and 4 columns"),
    list(quote(diversity("abc")), "a \"dist\" object or a numeric matrix"),
    list(quote(diversity(matrix("1", 2, 2))), "not a character matrix"),
    list(quote(diversity(crossed)), "not symmetric in its names"),
    list(quote(diversity(with_na)), "between A and C \\(row 1, column 3\\) is NA"),
    list(quote(element_losses(with_inf)), "between B and C \\(row 2, column 3\\) is -Inf"),
    list(quote(diversity(huge)), "too large to be added up"),
    list(quote(expected_diversity(far, c(0.1, 0.2, 0.3))), "too large to be added up: the largest is 1e\\+150"),
    list(quote(diversity(matrix(0, 1, 1))), "at least 2 elements; it has 1"),
    list(quote(element_losses(from_upper(2, 1))), "at least 3 elements; it has 2"),
    list(quote(diversity(largest)), "holds 1025 elements; the exact calculation takes at most 1024"),
    list(quote(best_path(largest)), "holds 1025 elements"),
    list(quote(element_losses(largest)), "holds 1025 elements"),
    list(quote(expected_diversity(large, rep(0.5, 65))), "holds 65 elements"),
    list(quote(diversity(twice)), "must be distinct: 'A' stands more than once"),
    list(quote(element_losses(pool, memory = 2^20)), "more memory than its limit of 1M"),
    list(quote(element_losses(pool, memory = "1m")), "say memory = \"32M\""),
    list(quote(expected_diversity(pool, rep(0, 40), memory = 2^20)), "more memory than its limit"),
    list(quote(diversity(abc, memory = -1)), "`memory` must be a whole number of bytes"),
    list(quote(diversity(abc, memory = "1.5G")), "or one with K, M, G or T such as \"4G\"; not '1.5G'"),
    list(quote(diversity(abc, threads = 0)), "`threads` must be a whole number from 1 to 1024"),
    list(quote(diversity(abc, time_limit = 0)), "`time_limit` must be a number of seconds above 0"),
    list(quote(best_path(abc, time_limit = Inf)), "`time_limit` must be a number of seconds"),
    list(quote(element_losses(abc, time_limit = "1m")), "`time_limit` must be a number of seconds"),
    list(quote(diversity(abc, exact = NA)), "`exact` must be TRUE or FALSE"),
    list(quote(diversity(pool, exact = FALSE, paths = 0)), "`paths` must be a whole number"),
    list(quote(diversity(pool, exact = FALSE, seed = 2^32)), "`seed` must be a whole number"),
    list(quote(group_losses(abc, list(g = c("A", "D")))), "group 'g' names 'D', not an element"),
    list(quote(group_losses(abc, list(g = c("A", "A")))), "names 'A' more than once"),
    list(quote(group_losses(abc, list(g = c("A", "B")))), "group 'g' leaves fewer than two"),
    list(quote(group_losses(abc, c("x", "y"))), "assigns 2 elements to groups; `d` has 3"),
    list(quote(group_losses(abc, c(A = 1, B = 1, D = 2))), "names of `groups` must be the elements"),
    list(quote(group_losses(abc, list(g = 1))), "must be a character vector of element names"),
    list(quote(expected_diversity(abc, c(A = 0.1, B = 0.2, D = 0.3))), "names 'D', not an element"),
    list(quote(expected_diversity(abc, c(A = 0.1, B = 0.2, A = 0.3))), "names 'A' more than once"),
    list(quote(expected_diversity(abc, c(A = 0.1, B = 0.2))), "no probability for 'C'"),
    list(quote(expected_diversity(abc, c(0.1, 0.2))), "2 probabilities without names"),
    list(quote(expected_diversity(abc, c(A = 0.1, B = 1.2, C = 0))), "'B' is 1.2, not a number in \\[0, 1\\]"),
    list(quote(expected_diversity(abc, c(A = NA, B = 0, C = 0))), "'A' is NA"),
    list(quote(expected_diversity(abc, c(0.1, 0.2, 0.3), samples = 1)), "`samples` must be")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
})

test_that("a calculation stopped by its memory limit leaves the session as it was", {
  set.seed(4)
  pool <- from_upper(40, runif(780))
  expect_error(element_losses(pool, memory = 2^20), "raise `memory`")
  expect_identical(element_losses(pool[1:10, 1:10]), element_losses(pool[1:10, 1:10]))
})
