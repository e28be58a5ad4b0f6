<?php

/**
 * @file
 * Drupal site-specific configuration file.
 */

$databases = [];

$settings['hash_salt'] = '';
$settings['update_free_access'] = FALSE;
$settings['file_scan_ignore_directories'] = [
  'node_modules',
  'bower_components',
];
$settings['entity_update_batch_size'] = 50;
