\name{read_distances}
\alias{read_distances}
\title{Distance matrices as other programs write them}
\description{
  Reads a file of distances in one of the formats the programs read with
  \option{--format}: PHYLIP (names of 10 bytes, or \code{"relaxed"} names
  that run to the first blank), CSV or TSV with a header of names, MEGA, or
  the programs' own square format, each found by \code{"auto"}. The same
  readers as the programs', so that a file reads the same in R and in them.
}
\usage{
read_distances(file, format = "auto")
}
\arguments{
  \item{file}{the file's name.}
  \item{format}{\code{"auto"}, \code{"square"}, \code{"phylip"},
    \code{"relaxed"}, \code{"csv"} or \code{"mega"}, as the programs'
    \option{--format}. \code{"auto"} takes \code{"#mega"} at the start for
    MEGA, a first line that is not a lone count for CSV, else the square
    format where its rows read the file whole (names up to 255 bytes), else
    PHYLIP, else relaxed PHYLIP.}
}
\value{
  A square numeric matrix with the elements' names as row and column names
  and the format read in its attribute \code{"format"}; a list of them for
  a file of several matrices one after another (bootstrap replicates). Each
  takes \code{\link{diversity}} and the other functions as it is.
}
\details{
  A square file is read as relaxed PHYLIP reads it: both halves must then
  agree, as the package asks of any matrix. A defect stops with an error
  naming the file, the line, the field (the value's position in its row)
  and what was expected: a missing value (\code{NA}, \code{?}, an empty
  cell), a name given twice (as a name cut short by another program may
  be), two halves that differ, text saved as UTF-16.
}
\seealso{\code{\link{diversity}}}
\examples{
file <- tempfile(fileext = ".csv")
writeLines(c(",A,B,C", "A,0,1,2", "B,1,0,3", "C,2,3,0"), file)
d <- read_distances(file)
attr(d, "format")
diversity(d)
}
