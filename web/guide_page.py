"""The guide as a page of its own, served beside the page: docs/guide.md in HTML, its headings'
anchors made as the guide's own links name them (GitHub's form)."""

import re
import sys

import markdown


def anchor(text, _separator):
    """A heading's anchor: lower case, punctuation but '-' dropped, each blank a '-'."""
    return re.sub(r"[^\w\- ]", "", text.strip().lower()).replace(" ", "-")


def main(source, target):
    with open(source, encoding="utf-8") as f:
        body = markdown.markdown(f.read(), extensions=["tables", "fenced_code", "toc"],
                                 extension_configs={"toc": {"slugify": anchor}})
    with open(target, "w", encoding="utf-8") as f:
        f.write('<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
                '<title>The assembla and vedibit guide</title>\n'
                '<link rel="icon" href="data:,">\n'  # no icon: no request for one
                '<link rel="stylesheet" href="guide.css">\n</head>\n<body>\n'
                '<p><a href="./">Back to the page</a></p>\n' + body + '\n</body>\n</html>\n')


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
