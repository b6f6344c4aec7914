#pragma once

#include <string>
#include <vector>

// The image commands of tolvane-cli. Each answers a Cli::ExitCode; errors of the image layer and the
// file system are thrown (EImageError, EFileError) for main to report.

// image-info FILE: the file's format, every sub-image as "image INDEX WIDTHxHEIGHT FORMAT SIZE" and the
// recorded resolution, if any, as "resolution XxY dpi".
int ImageInfo(const std::vector<std::string>& args);

// image-export FILE OUTDIR: every sub-image as OUTDIR/<file name without extension>_<index>.png, 8-bit
// RGBA with straight alpha.
int ImageExport(const std::vector<std::string>& args);
