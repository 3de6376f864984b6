/*
 * Saves a picture as the JPEG the service receives, and posts a file as a one-part
 * multipart/form-data body, collecting the reply as it streams in.
 */
#include "app/photo_upload.h"

#include <QImageWriter>

#include "service/multipart_form_data.h"
#include "tessdb/core/exceptions.h"

void SavePhotoJpeg(const QImage& picture, const std::string& path) {
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setQuality(80);
  if (!writer.write(picture)) {
    // The message names the path and adds Qt's own reason for the failure.
    throw tessdb::Exception("Cannot create file \"" + path + "\". " +
                            writer.errorString().toLatin1().toStdString());
  }
}

void PostPhotoFile(platform::THttpClient& client, const TPhotoPost& post, std::string& reply) {
  service::TMultiPartFormDataStream body;
  platform::THttpRequest request;
  request.method = "POST";
  request.url = post.url;
  request.headers = {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
                     "Content-Type: " + body.ContentTypeHeader()};
  request.connectTimeout = post.connectTimeout;
  request.transferTimeout = post.transferTimeout;
  body.AppendFilePart(post.fieldName, post.filePath, post.contentType);
  body.FinishBody();
  // The view points into the body's buffer, which stays alive until Perform returns within this
  // function.
  request.body = std::string_view(reinterpret_cast<const char*>(body.Memory()),
                                  static_cast<size_t>(body.Size()));
  platform::THttpEvents events;
  // The reply is only appended to, never cleared, so a caller reusing a string must empty it
  // first.
  events.OnData = [&reply](std::string_view data) { reply += data; };
  client.Perform(request, events);
}
