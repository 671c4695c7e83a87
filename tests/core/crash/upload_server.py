"""A report server for the upload tests: parses each multipart upload with the standard
library's email parser, appends what it saw to a JSON record file and answers with the
body chosen on the command line. Prints its port on the first line of standard output."""
import argparse
import json
import sys
from email import policy
from email.parser import BytesParser
from http.server import BaseHTTPRequestHandler, HTTPServer

REPLIES = {
    "object": b'{"code": 200, "msg": "ok"}',
    "array": b'[1, 2, 3]',
    "text": b'<html>Bad Gateway</html>',
    "empty": b'',
}


def parse_parts(content_type, body):
    message = BytesParser(policy=policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return None
    parts = []
    for part in message.iter_parts():
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "content_type": part.get("Content-Type"),
            "body": part.get_payload(decode=True).decode("utf-8"),
        })
    return parts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reply", choices=sorted(REPLIES), required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--record", required=True)
    args = parser.parse_args()
    uploads = []

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            content_type = self.headers.get("Content-Type", "")
            uploads.append({
                "path": self.path,
                "content_type": content_type,
                "parts": parse_parts(content_type, body),
            })
            with open(args.record, "w", encoding="utf-8") as record:
                json.dump(uploads, record)
            reply = REPLIES[args.reply]
            self.send_response(args.status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *unused):
            pass

    server = HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
