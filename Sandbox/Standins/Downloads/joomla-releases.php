<?php
// The router of `php -S` for a local copy of a release page: <page>/latest redirects to <page>/tag/<newest tag>,
// and <page>/download/<tag>/<file> serves the file of that release, as the project's own page does. Whatever
// precedes "/latest", "/tag/" or "/download/" in the address is the page.

const RELEASES = __DIR__ . '/joomla-releases';

function newestTag(): string
{
    $tags = array_values(array_diff(scandir(RELEASES), ['.', '..']));
    usort($tags, 'version_compare');
    return end($tags);
}

$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (preg_match('#\A(.*)/latest\z#', $path, $match)) {
    header('Location: ' . $match[1] . '/tag/' . newestTag(), true, 302);
} elseif (preg_match('#\A.*/tag/([0-9A-Za-z.-]+)\z#', $path, $match) && is_dir(RELEASES . '/' . $match[1])) {
    echo "Joomla! {$match[1]}\n";
} elseif (preg_match('#\A.*/download/([0-9A-Za-z.-]+)/([0-9A-Za-z._-]+)\z#', $path, $match)
    && is_file($file = RELEASES . '/' . $match[1] . '/' . $match[2])) {
    header('Content-Type: application/zip');
    header('Content-Length: ' . filesize($file));
    readfile($file);
} else {
    http_response_code(404);
    echo "Not Found\n";
}
