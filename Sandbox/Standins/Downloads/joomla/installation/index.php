<?php
echo "<!DOCTYPE html>\n<html><head><title>Joomla! Web Installer</title></head>\n";
echo "<body><h1>Joomla! Web Installer</h1><p>PHP ", PHP_VERSION, "</p></body></html>\n";
