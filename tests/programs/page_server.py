#!/usr/bin/env python3
"""Serves a directory over HTTP the way an ordinary web server does (.html as text/html with no
charset, .css as text/css), on a free port of 127.0.0.1, and appends the query of every /result
request to a file: a checker page in a browser reports what it found that way.

Usage: page_server.py DIR RESULTS_FILE PORT_FILE
"""
import http.server
import os
import sys
import urllib.parse

root, results, port_file = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".html": "text/html", ".css": "text/css", ".gif": "image/gif",
                      "": "application/octet-stream"}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/result":
            with open(results, "a", encoding="utf-8") as out:
                out.write(urllib.parse.unquote(url.query) + "\n")
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w", encoding="ascii") as out:
    out.write(str(server.server_address[1]))
# The port file appears whole, by rename.
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
