#!/usr/bin/env python3
"""Parses an HTML page as a browser's parser does and prints what it is made of: one line per
element ("E tag name=value ..."), one per comment, declaration or processing instruction, then
"TEXT" and the page's text with its character references read."""
import html.parser
import sys


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []

    def handle_starttag(self, tag, attrs):
        print(" ".join(["E", tag] + [f"{k}={v}" for k, v in attrs]))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_data(self, data):
        self.text.append(data)

    def handle_comment(self, data):
        print("C", data)

    def handle_decl(self, decl):
        print("D", decl)

    def handle_pi(self, data):
        print("P", data)


page = Page()
with open(sys.argv[1], encoding="utf-8") as f:
    page.feed(f.read())
page.close()
sys.stdout.write("TEXT\n" + "".join(page.text))
