\name{divsuite_settings}
\alias{divsuite_settings}
\alias{print.divsuite_settings}
\title{The threads and memory a call takes when not told}
\description{
  What the package's calculations take where \code{threads} and
  \code{memory} are \code{NULL}, and whether long calls draw their
  progress.
}
\usage{
divsuite_settings()
\method{print}{divsuite_settings}(x, ...)
}
\arguments{
  \item{x}{a result of \code{divsuite_settings()}.}
  \item{...}{not used.}
}
\value{
  A list of class \code{"divsuite_settings"}: \code{threads} and where they
  come from (\code{threads_source}): the option \code{divsuite.threads}
  where it is set, else half the \code{processors} the R process may use,
  or 2 at most where R CMD check limits the cores
  (\env{_R_CHECK_LIMIT_CORES_}); \code{memory}, the limit in bytes, the
  programs' default: the smallest of half the physical memory, the memory
  available and the control group's limit, as they stood at the session's
  first call; \code{progress}, whether long calls draw their progress
  (see \code{\link{diversity}}).
}
\seealso{\code{\link{diversity}}}
\examples{
divsuite_settings()
old <- options(divsuite.threads = 1)
divsuite_settings()$threads
options(old)
}
