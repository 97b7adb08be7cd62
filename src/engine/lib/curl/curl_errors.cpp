#include "engine/lib/curl/curl_errors.h"

#include <cerrno>

#include "engine/errors.h"

namespace orvanta::engine {

int ErrorCodeForHttpStatus(long httpStatus) noexcept {
  // The server was reached and the stream may exist, but it will not give it to us:
  // "not available" tells the user more than "could not open".
  if (httpStatus == 401 || httpStatus == 403) return BASS_ERROR_NOTAVAIL;
  return BASS_ERROR_FILEOPEN;
}

int ErrorCodeForTransfer(CURLcode result, long httpStatus) noexcept {
  switch (result) {
    case CURLE_OK:
      return BASS_OK;
    case CURLE_HTTP_RETURNED_ERROR:
      return ErrorCodeForHttpStatus(httpStatus);
    case CURLE_OPERATION_TIMEDOUT:
      return BASS_ERROR_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
      return BASS_ERROR_SSL;
    case CURLE_OUT_OF_MEMORY:
      return BASS_ERROR_MEM;
    case CURLE_UNSUPPORTED_PROTOCOL:  // also an "ICY 404" or other non-HTTP status line
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    default:
      return BASS_ERROR_FILEOPEN;
  }
}

bool ShouldRetryTransfer(CURLcode result, long httpStatus, bool notFoundMayHeal) noexcept {
  switch (result) {
    case CURLE_OK:  // an endless stream that ended was cut off
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
      return true;
    case CURLE_HTTP_RETURNED_ERROR:
      return httpStatus >= 500 || (httpStatus == 404 && notFoundMayHeal);
    default:
      return false;  // TLS, protocol, redirect and local failures do not heal by waiting
  }
}

namespace {
std::string_view TrimText(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

std::string DescribeTransferFailure(const TransferFailure& f) {
  const std::string detail =
      TrimText(f.curlText).empty() ? std::string(curl_easy_strerror(f.result)) : std::string(TrimText(f.curlText));
  if (f.timedOut || f.result == CURLE_OPERATION_TIMEDOUT) {
    if (f.gotResponse) return "Timed out: the server stopped sending.";
    return "Timed out: the server did not answer within " + std::to_string((f.connectTimeoutMs + 999) / 1000) +
           " s.";
  }
  if (f.malformed) return "The server's answer is not a valid HTTP response (its headers are too long).";
  if (!f.proxy.empty()) {
    // With a proxy, the connection that failed may be the proxy's: say so.
    const std::string proxy = std::string(f.proxy);
    if (f.proxyStatus >= 300) {
      return "The proxy " + proxy + " refused the connection to the station: HTTP " + std::to_string(f.proxyStatus) +
             (f.proxyStatus == 407 ? " (proxy authentication required)." : ".");
    }
    switch (f.result) {
      case CURLE_COULDNT_RESOLVE_PROXY:
        return "Proxy not found: the name of the proxy " + proxy + " could not be resolved.";
      case CURLE_COULDNT_CONNECT:
        if (f.osErrno == ECONNREFUSED || detail.find("refused") != std::string::npos) {
          return "The proxy " + proxy + " refused the connection (nothing accepts connections there).";
        }
        return "Could not connect to the proxy " + proxy + " (" + detail + ").";
      case CURLE_PROXY:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_GOT_NOTHING:
        if (f.gotResponse) break;
        return "The proxy " + proxy + " refused the connection to the station (" + detail + ").";
      default:
        break;
    }
  }
  switch (f.result) {
    case CURLE_OK:
      return "The server closed the connection.";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Host not found: the server's name could not be resolved (" + detail + ").";
    case CURLE_COULDNT_CONNECT:
      if (f.osErrno == ECONNREFUSED || detail.find("refused") != std::string::npos) {
        return "Connection refused: nothing accepts connections at this address and port.";
      }
      return "Could not connect to the server (" + detail + ").";
    case CURLE_HTTP_RETURNED_ERROR: {
      // "HTTP/1.1 404 Not Found" -> "404 Not Found"
      const auto space = f.statusLine.find(' ');
      const std::string status = space == std::string_view::npos ? std::to_string(f.httpStatus)
                                                                 : std::string(TrimText(f.statusLine.substr(space)));
      return "The server refused the stream: HTTP " + status + ".";
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return "TLS certificate rejected: the server's certificate could not be verified (" + detail + ").";
    case CURLE_SSL_CONNECT_ERROR:
      return "The secure (TLS) connection failed (" + detail + ").";
    case CURLE_TOO_MANY_REDIRECTS:
      return "Too many redirects.";
    case CURLE_GOT_NOTHING:
      return "The server closed the connection without an answer.";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
      return "The server's answer is not a valid HTTP response (" + detail + ").";
    default:
      return detail + ".";
  }
}

}  // namespace orvanta::engine
