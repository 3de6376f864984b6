// The upload's two halves, shared by page 4 and the tessivo-send command: the picture saved as
// the JPEG file the service receives, and the multipart/form-data POST of that file with the
// upload's exact header lines.
#pragma once

#include <QImage>
#include <chrono>
#include <string>

#include "platform/http_client.h"

// Writes the picture as a JPEG file of quality 80, replacing a file of that name; raises
// tessdb::Exception naming the file when it cannot be written.
void SavePhotoJpeg(const QImage& picture, const std::string& path);

struct TPhotoPost {
  std::string url;                     // the upload address
  std::string fieldName = "userfile";  // the form field of the file part
  std::string filePath;                // the file sent; also its filename parameter
  std::string contentType = "application/octet-stream";  // of the file part
  std::chrono::milliseconds connectTimeout{15000};
  std::chrono::milliseconds transferTimeout{120000};
};

// Posts the file as the one part of a multipart body. Each piece of the reply body is appended
// to `reply` as it arrives, so after a failed exchange `reply` holds what did arrive; raises
// THttpError (and the body's file-open error) as the client and the body do.
void PostPhotoFile(platform::THttpClient& client, const TPhotoPost& post, std::string& reply);
